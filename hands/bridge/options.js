// The command line of halcyra-hands.

export const USAGE = `usage: halcyra-hands [options]
Tracks your hands with the webcam in a local page and plays Halcyra with them: starts the
bridge, opens the page in your browser and prints its address.

  --http-port N    the page's port on 127.0.0.1 (default: any free port)
  --send-to HOST   send the motion to Halcyra on another machine (default 127.0.0.1)
  --rate HZ        the most datagrams a second (default 30, 1 to 120)
  --no-browser     print the page's address without opening a browser
  --record FILE    also write what is sent as a motion log, to replay with
                   halcyra-motion replay FILE or render with halcyra-render --motion FILE
  --version        print the version
  -h, --help       this text

Stop it with Ctrl+C: both hands go back to rest before it exits.`;

const isWhole = (text) => /^[0-9]+$/.test (text);

/** { options } | { help: true } | { version: true } | { error } from argv (without node and script). */
export function parseOptions (argv, env = {})
{
    const options = { httpPort: 0, sendTo: '127.0.0.1', rateHz: 30, browser: true, record: null, motionPort: 7001 };
    // Tests point the datagrams at a port of their own; the product's port stays 7001.
    if (env.HALCYRA_HANDS_MOTION_PORT !== undefined)
    {
        const p = env.HALCYRA_HANDS_MOTION_PORT;
        if (! isWhole (p) || +p < 1 || +p > 65535)
            return { error: `HALCYRA_HANDS_MOTION_PORT '${p}': needs a port from 1 to 65535` };
        options.motionPort = +p;
    }
    for (let i = 0; i < argv.length; ++i)
    {
        const a = argv[i];
        const value = () => {
            if (i + 1 >= argv.length)
                throw new Error (`${a} needs a value`);
            return argv[++i];
        };
        try
        {
            if (a === '-h' || a === '--help') return { help: true };
            if (a === '--version') return { version: true };
            if (a === '--no-browser') options.browser = false;
            else if (a === '--http-port')
            {
                const v = value();
                if (! isWhole (v) || +v > 65535)
                    return { error: `--http-port '${v}': needs a port from 0 to 65535` };
                options.httpPort = +v;
            }
            else if (a === '--send-to')
            {
                const v = value().trim();
                if (v === '' || /[\s/]/.test (v))
                    return { error: `--send-to '${v}': needs a host name or address` };
                options.sendTo = v;
            }
            else if (a === '--rate')
            {
                const v = value();
                const n = Number (v);
                if (v.trim() === '' || ! Number.isFinite (n) || n < 1 || n > 120)
                    return { error: `--rate '${v}': needs 1 to 120 datagrams a second` };
                options.rateHz = n;
            }
            else if (a === '--record') options.record = value();
            else return { error: `${a}: unknown option (see --help)` };
        }
        catch (e)
        {
            return { error: e.message };
        }
    }
    return { options };
}
