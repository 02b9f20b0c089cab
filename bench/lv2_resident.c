// A bare LV2 host for measuring memory: N instances of one plug-in, each given a held ten-note
// chord and run for five seconds of 512-sample blocks at 48 kHz, then the process's resident
// size (VmRSS) is printed. No UI, no audio device, no other plug-ins: what grows is the
// plug-in's own. Built and run by lv2_resident.sh.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/core/lv2.h>
#include <lv2/worker/worker.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Interned URI strings for the host's URID map. The URID of uris[i] is i + 1, so 0, which LV2
// keeps to mean no URID, is never handed out.
static char* uris[1024];
static int numUris = 0;

// Maps a URI by searching every string mapped so far and appending a copy when it is new, so the
// same URI always gets the same URID. The handle is ignored, which lets main call it with NULL to
// map its own URIDs before any plug-in exists.
static LV2_URID mapUri (LV2_URID_Map_Handle h, const char* uri)
{
    (void) h;
    for (int i = 0; i < numUris; ++i)
        if (strcmp (uris[i], uri) == 0)
            return (LV2_URID) (i + 1);
    uris[numUris] = strdup (uri);
    return (LV2_URID) (++numUris);
}

// Inverse of mapUri: returns the stored string, or NULL for 0 or any URID never handed out.
static const char* unmapUri (LV2_URID_Unmap_Handle h, LV2_URID u)
{
    (void) h;
    return u >= 1 && (int) u <= numUris ? uris[u - 1] : NULL;
}

// What one instance's worker schedule handle points at: the instance and its worker interface,
// which stays NULL when the plug-in offers none.
typedef struct
{
    LilvInstance* inst;
    const LV2_Worker_Interface* iface;
} Worker;

// Work runs at once, in the calling thread: enough for a measurement.
static LV2_Worker_Status respond (LV2_Worker_Respond_Handle h, uint32_t size, const void* data)
{
    Worker* w = h;
    // Hands the response straight back to the plug-in, from inside the work call that made it. A
    // plug-in without work_response has the response dropped and still sees success.
    return w->iface && w->iface->work_response ? w->iface->work_response (lilv_instance_get_handle (w->inst), size, data) : LV2_WORKER_SUCCESS;
}

// Called by the plug-in to schedule work, which runs at once and is given respond and this Worker,
// so responses also come back synchronously. Fails when the instance or its worker interface is
// missing.
static LV2_Worker_Status schedule (LV2_Worker_Schedule_Handle h, uint32_t size, const void* data)
{
    Worker* w = h;
    if (! w->inst || ! w->iface)
        return LV2_WORKER_ERR_UNKNOWN;
    return w->iface->work (lilv_instance_get_handle (w->inst), respond, w, size, data);
}

// Reads the resident size in kB from the VmRSS line of /proc/self/status; atol skips the spaces
// after the label and stops at the unit. Returns -1 when the file cannot be opened or has no such
// line.
static long rssKb (void)
{
    FILE* f = fopen ("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (f && fgets (line, sizeof line, f))
        if (strncmp (line, "VmRSS:", 6) == 0)
            kb = atol (line + 6);
    if (f)
        fclose (f);
    return kb;
}

// One atom port's buffer: the sequence header followed by 8192 bytes of room for its events.
typedef struct
{
    LV2_Atom_Sequence seq;
    uint8_t room[8192];
} AtomBuffer;

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf (stderr, "usage: lv2_resident URI N\n");
        return 2;
    }
    // N comes from atoi, so text that is not a number gives 0 instances, and only the bare host is
    // measured.
    const int count = atoi (argv[2]);
    const double rate = 48000;
    const uint32_t block = 512;
    // Taken before lilv loads anything, as the baseline printed at the end.
    long before = rssKb();

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (! plugin)
    {
        fprintf (stderr, "no plug-in %s\n", argv[1]);
        return 1;
    }

    LV2_URID_Map map = { NULL, mapUri };
    LV2_URID_Unmap unmap = { NULL, unmapUri };
    int32_t maxBlock = (int32_t) block, minBlock = 1;
    float sampleRate = (float) rate;
    // The options every instance receives: 512 as both maximum and nominal block length, 1 as
    // minimum, and the sample rate as a float. The all-zero entry ends the array.
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), mapUri (NULL, LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), mapUri (NULL, LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), mapUri (NULL, LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), mapUri (NULL, LV2_ATOM__Float), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL },
    };
    LV2_Feature mapF = { LV2_URID__map, &map }, unmapF = { LV2_URID__unmap, &unmap }, optF = { LV2_OPTIONS__options, options };
    // Carries no data; it tells the plug-in that every run stays within the block lengths given in
    // the options.
    LV2_Feature boundedF = { LV2_BUF_SIZE__boundedBlockLength, NULL };

    const LV2_URID midiEvent = mapUri (NULL, LV2_MIDI__MidiEvent), chunk = mapUri (NULL, LV2_ATOM__Chunk),
                   sequence = mapUri (NULL, LV2_ATOM__Sequence);
    LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atom = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    float* mins = calloc (numPorts, sizeof (float));
    float* maxs = calloc (numPorts, sizeof (float));
    float* defaults = calloc (numPorts, sizeof (float));
    lilv_plugin_get_port_ranges_float (plugin, mins, maxs, defaults);

    // One slot per instance and port, slot = n * numPorts + p, whatever the port's kind. An audio
    // slot is block floats long, so every buffer is found from its slot alone.
    LilvInstance** instances = calloc ((size_t) count, sizeof (LilvInstance*));
    float* audioBuffers = calloc ((size_t) count * numPorts * block, sizeof (float));
    float* controls = calloc ((size_t) count * numPorts, sizeof (float));
    AtomBuffer* atoms = calloc ((size_t) count * numPorts, sizeof (AtomBuffer));

    for (int n = 0; n < count; ++n)
    {
        // Each instance gets its own Worker and schedule feature, so schedule knows which instance
        // to run the work on.
        Worker* worker = calloc (1, sizeof (Worker));
        LV2_Worker_Schedule* sched = calloc (1, sizeof (LV2_Worker_Schedule));
        sched->handle = worker;
        sched->schedule_work = schedule;
        LV2_Feature* workF = calloc (1, sizeof (LV2_Feature));
        workF->URI = LV2_WORKER__schedule;
        workF->data = sched;
        const LV2_Feature* features[] = { &mapF, &unmapF, &optF, &boundedF, workF, NULL };
        instances[n] = lilv_plugin_instantiate (plugin, rate, features);
        // Filled in only after instantiation: work scheduled from inside instantiate finds no
        // instance, and schedule reports an error.
        worker->inst = instances[n];
        if (instances[n])
            worker->iface = lilv_instance_get_extension_data (instances[n], LV2_WORKER__interface);
        if (! instances[n])
        {
            fprintf (stderr, "instantiation failed\n");
            return 1;
        }
        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const size_t slot = (size_t) n * numPorts + p;
            if (lilv_port_is_a (plugin, port, audio))
                lilv_instance_connect_port (instances[n], p, audioBuffers + slot * block);
            else if (lilv_port_is_a (plugin, port, control))
            {
                // A NaN default fails the self-comparison, and the port then starts at 0.
                controls[slot] = defaults[p] == defaults[p] ? defaults[p] : 0.0f;
                lilv_instance_connect_port (instances[n], p, controls + slot);
            }
            else if (lilv_port_is_a (plugin, port, atom))
                lilv_instance_connect_port (instances[n], p, &atoms[slot]);
            else
                lilv_instance_connect_port (instances[n], p, NULL);
        }
        // Each instance is activated before its first run.
        lilv_instance_activate (instances[n]);
    }

    const int notes[10] = { 36, 43, 48, 52, 55, 59, 62, 64, 67, 71 };
    // 5 × 48000 / 512 is 468.75, so 468 blocks run. The blocks go round-robin over the instances,
    // each advancing one block per pass.
    for (int b = 0; b < (int) (5 * rate / block); ++b)
        for (int n = 0; n < count; ++n)
        {
            for (uint32_t p = 0; p < numPorts; ++p)
            {
                const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
                if (! lilv_port_is_a (plugin, port, atom))
                    continue;
                AtomBuffer* buf = &atoms[(size_t) n * numPorts + p];
                if (lilv_port_is_a (plugin, port, input))
                {
                    // Every block starts with an empty sequence, a body-header-sized atom with no
                    // events. The chord is therefore sent only once and stays held with no
                    // note-off.
                    buf->seq.atom.type = sequence;
                    buf->seq.atom.size = sizeof (LV2_Atom_Sequence_Body);
                    buf->seq.body.unit = 0;
                    buf->seq.body.pad = 0;
                    if (b == 1)   // the chord, held from the second block on
                        for (int k = 0; k < 10; ++k)
                        {
                            struct { LV2_Atom_Event ev; uint8_t msg[4]; } e;
                            e.ev.time.frames = 0;
                            e.ev.body.type = midiEvent;
                            e.ev.body.size = 3;
                            // A note-on on MIDI channel 1 at velocity 100. The fourth byte only
                            // pads the event and is not counted in its size of 3.
                            e.msg[0] = 0x90;
                            e.msg[1] = (uint8_t) notes[k];
                            e.msg[2] = 100;
                            e.msg[3] = 0;
                            lv2_atom_sequence_append_event (&buf->seq, sizeof buf->room, &e.ev);
                        }
                }
                else
                {
                    // An output atom port is reset each block to an empty Chunk whose size is the
                    // room it may write into, the LV2 convention for output buffers. The plug-in
                    // overwrites it during run.
                    buf->seq.atom.type = chunk;
                    buf->seq.atom.size = sizeof buf->room;
                }
            }
            lilv_instance_run (instances[n], block);
        }

    float peak = 0.0f;   // the last block's level: the chord really plays
    // Scans every audio slot, including input ports, which stay zero. The buffers are reused each
    // block, so this is the last block's absolute peak over all instances.
    for (size_t i = 0; i < (size_t) count * numPorts * block; ++i)
        peak = audioBuffers[i] > peak ? audioBuffers[i] : (-audioBuffers[i] > peak ? -audioBuffers[i] : peak);
    printf ("%s x%d: VmRSS %.1f MB (bare host before loading %.1f MB), last block's peak %.3f\n", argv[1], count,
            rssKb() / 1024.0, before / 1024.0, peak);
    // Needed because _exit skips the flushing of stdio buffers that a normal exit does.
    fflush (stdout);
    _exit (0);   // the measurement is taken; leave teardown out of it
}
