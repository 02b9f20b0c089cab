// CPU time used by the browser: every process under the Chromium started with a given profile
// folder (read from /proc, Linux only), in milliseconds.

import fs from 'node:fs';

const TICK_MS = 10;   // USER_HZ is 100 on Linux

function processes ()
{
    const out = [];
    for (const name of fs.readdirSync ('/proc'))
    {
        if (! /^\d+$/.test (name))
            continue;
        try
        {
            const stat = fs.readFileSync (`/proc/${name}/stat`, 'utf8');
            const fields = stat.slice (stat.lastIndexOf (')') + 2).split (' ');
            out.push ({ pid: +name, ppid: +fields[1], cpuMs: (+fields[11] + +fields[12]) * TICK_MS,
                        cmdline: fs.readFileSync (`/proc/${name}/cmdline`, 'utf8') });
        }
        catch
        {
            // gone meanwhile
        }
    }
    return out;
}

/** CPU milliseconds of the browser whose command line names `profile`, and of all its children. */
export function browserCpuMs (profile)
{
    const all = processes();
    const roots = all.filter ((p) => p.cmdline.includes (`--user-data-dir=${profile}`));
    const inTree = new Set (roots.map ((p) => p.pid));
    let grew = true;
    while (grew)
    {
        grew = false;
        for (const p of all)
        {
            if (! inTree.has (p.pid) && inTree.has (p.ppid))
            {
                inTree.add (p.pid);
                grew = true;
            }
        }
    }
    return all.filter ((p) => inTree.has (p.pid)).reduce ((sum, p) => sum + p.cpuMs, 0);
}
