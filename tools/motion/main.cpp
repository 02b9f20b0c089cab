// halcyra-motion: speaks Halcyra's hand-motion datagrams, for people without a hand tracker.
//   send    one datagram from 4 to 10 values
//   sweep   both hands move through slow figures, a stand-in for a tracker
//   replay  a motion log (CSV: time in ms, then the ten values), sent in real time
//   rest    both hands back at rest, once
//   listen  prints what arrives on the port (is the tracker reaching it?)

#include "motion/MotionDatagram.h"
#include "motion/MotionReceiver.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
const char* usage =
    "usage: halcyra-motion [--host H] [--port P] COMMAND ...\n"
    "  send V1 … V10          one datagram (4 to 10 values: L palmX lift pinch open gate, R …)\n"
    "  sweep [--rate HZ] [--seconds S] [--write FILE.csv]\n"
    "                         both hands move through smooth figures (default 30 Hz for 10 s);\n"
    "                         --write saves the figures as a motion log instead of sending\n"
    "  replay FILE.csv        send a motion log (time_ms, ten values per line) in real time\n"
    "  rest                   put both hands at rest (after a tracker stops, the sound stays\n"
    "                         where its last datagram left it)\n"
    "  listen [--count N] [--seconds S]\n"
    "                         print the datagrams arriving on the port (stop Halcyra or its\n"
    "                         Standalone first: only one program can hold the port)\n"
    "  --version              print the version\n"
    "  --host H               destination (default 127.0.0.1)\n"
    "  --port P               destination port, or the port to listen on (default 7001)\n";

int fail (const juce::String& message)
{
    std::cerr << "halcyra-motion: " << message << "\n";
    return 2;
}

// A motion log spans at most a day, as a sweep does: a later time is a damaged log, not a wait.
constexpr double maxLogMillis = 86400.0 * 1000.0;

/** The whole text as one finite number within lo … hi; nothing else is accepted. */
bool parseNumber (const juce::String& text, double lo, double hi, double& out)
{
    const auto t = text.trim();
    char* end = nullptr;
    out = std::strtod (t.toRawUTF8(), &end);
    return t.isNotEmpty() && end != nullptr && *end == '\0' && std::isfinite (out) && out >= lo && out <= hi;
}

struct Destination
{
    int fd = -1;
    sockaddr_storage address {};
    socklen_t length = 0;

    ~Destination() { if (fd >= 0) ::close (fd); }

    bool open (const juce::String& host, int port, juce::String& error)
    {
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* result = nullptr;
        if (::getaddrinfo (host.toRawUTF8(), juce::String (port).toRawUTF8(), &hints, &result) != 0 || result == nullptr)
        {
            error = "cannot resolve host '" + host + "'";
            return false;
        }
        std::memcpy (&address, result->ai_addr, result->ai_addrlen);
        length = (socklen_t) result->ai_addrlen;
        ::freeaddrinfo (result);

        // Not connected: a tracker stand-in keeps sending while the plug-in is not listening yet.
        fd = ::socket (AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
        {
            error = "cannot open a UDP socket";
            return false;
        }
        return true;
    }

    bool send (const juce::String& text) const
    {
        const auto* bytes = text.toRawUTF8();
        return ::sendto (fd, bytes, std::strlen (bytes), 0, reinterpret_cast<const sockaddr*> (&address), length)
               == (ssize_t) std::strlen (bytes);
    }
};

/** Values are 0 … 1 (gates 0 or 1); anything else is refused. */
bool parseValues (const juce::StringArray& tokens, juce::StringArray& out, juce::String& error)
{
    if (tokens.size() < 4 || tokens.size() > 10)
    {
        error = "a datagram takes 4 to 10 values, not " + juce::String (tokens.size());
        return false;
    }
    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto t = tokens[i].trim();
        char* end = nullptr;
        const double v = std::strtod (t.toRawUTF8(), &end);
        const bool isGate = i % 5 == 4;
        if (t.isEmpty() || *end != '\0' || ! std::isfinite (v) || v < 0.0 || v > 1.0 || (isGate && v != 0.0 && v != 1.0))
        {
            error = "value " + juce::String (i + 1) + " ('" + t + "') must be " + (isGate ? "0 or 1" : "a number from 0 to 1");
            return false;
        }
        out.add (isGate ? juce::String ((int) v) : juce::String (v, 4));
    }
    return true;
}

juce::String handText (const velmora::HandMotion& h)
{
    return juce::String (h.palmX, 4) + "," + juce::String (h.lift, 4) + "," + juce::String (h.pinch, 4) + ","
         + juce::String (h.open, 4) + "," + juce::String (h.gate ? 1 : 0);
}

/** Both hands at their rest values, as the plug-in reads them when no tracker has spoken. */
juce::String restFrame()
{
    const velmora::MotionState rest;
    return handText (rest.left) + "," + handText (rest.right);
}

/** What a datagram does to the plug-in's motion record, read as the plug-in reads it: its first
    MotionReceiver::maxDatagramBytes bytes, nothing more, into a record that keeps what earlier
    datagrams set (a datagram of four values leaves the left gate as it was). */
juce::String describeDatagram (const char* bytes, size_t length, velmora::AtomicMotionState& record)
{
    if (length == 0)
        return "ignored (empty)";
    const auto read = juce::jmin (length, (size_t) velmora::MotionReceiver::maxDatagramBytes);
    if (! velmora::applyMotionDatagram (bytes, read, record))
        return "ignored (fewer than four values)";
    const auto state = record.load();
    return "L " + handText (state.left) + "  R " + handText (state.right);
}

constexpr int receiveBufferWanted = 4 << 20;   // a burst of tens of thousands of datagrams waits in it
constexpr size_t largestDatagram = 65507;      // the most an IPv4 UDP datagram can carry

/** One datagram as it arrived: its true size, and the bytes the plug-in would read of it. */
struct Arrival
{
    double seconds = 0.0;
    size_t size = 0;
    sockaddr_in from {};
    std::string read;
};

/** Receives on its own thread, so that printing never keeps the socket waiting: a flood is
    taken off the socket as fast as it comes and printed afterwards. */
class Receiver
{
public:
    Receiver (int socket, std::chrono::steady_clock::time_point startTime)
        : fd (socket), start (startTime), thread ([this] { run(); }) {}

    ~Receiver()
    {
        stopping = true;
        thread.join();
    }

    /** Waits up to waitMs for arrivals and takes every one that has come. */
    std::deque<Arrival> take (int waitMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        arrived.wait_for (lock, std::chrono::milliseconds (waitMs), [this] { return ! queue.empty(); });
        return std::exchange (queue, {});
    }

    /** Arrivals dropped because the printing fell more than maxQueued behind. */
    juce::int64 getDropped() const { return dropped; }

private:
    static constexpr size_t maxQueued = 200000;   // about 100 MB of waiting text at most

    const int fd;
    const std::chrono::steady_clock::time_point start;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Arrival> queue;
    std::atomic<bool> stopping { false };
    std::atomic<juce::int64> dropped { 0 };
    std::thread thread;

    void run()
    {
        std::vector<char> buffer (largestDatagram + 1);
        while (! stopping)
        {
            pollfd p { fd, POLLIN, 0 };
            if (::poll (&p, 1, 50) <= 0)
                continue;
            for (;;)
            {
                Arrival a;
                socklen_t fromLength = sizeof (a.from);
                // MSG_TRUNC: the datagram's true length even if it were larger than the buffer.
                const auto n = ::recvfrom (fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                           reinterpret_cast<sockaddr*> (&a.from), &fromLength);
                if (n < 0)
                    break;
                a.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                a.size = (size_t) n;
                a.read.assign (buffer.data(), juce::jmin (a.size, (size_t) velmora::MotionReceiver::maxDatagramBytes));
                std::lock_guard<std::mutex> lock (mutex);
                if (queue.size() < maxQueued)
                    queue.push_back (std::move (a));
                else
                    ++dropped;
                arrived.notify_one();
            }
        }
    }
};

/** Asks for a receive buffer that holds a flood; says what the kernel granted. */
juce::String enlargeReceiveBuffer (int fd)
{
    int size = receiveBufferWanted;
    ::setsockopt (fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof (size));
    int granted = 0;
    socklen_t length = sizeof (granted);
    ::getsockopt (fd, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    if (granted < receiveBufferWanted)
    {
        // Past net.core.rmem_max only a privileged process may go.
        ::setsockopt (fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof (size));
        length = sizeof (granted);
        ::getsockopt (fd, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    }
    // Linux reports twice what it counts as datagram space (the rest is its bookkeeping).
    return "receive buffer " + juce::String (receiveBufferWanted) + " bytes asked, " + juce::String (granted) + " granted"
         + (granted < receiveBufferWanted ? " (the system's limit: raise net.core.rmem_max for more)" : "");
}

/** Prints datagrams arriving on the port until count have come or the time is up. */
int listen (int port, int count, double seconds)
{
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return fail ("cannot open a UDP socket");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return fail ("port " + juce::String (port) + " is in use: a Halcyra instance (or another program) holds it; "
                     "close it, or listen on the port the tracker is set to with --port");
    }
    const auto bufferText = enlargeReceiveBuffer (fd);

    std::cout << "listening on UDP port " << port << (count > 0 ? " for " + juce::String (count) + (count == 1 ? " datagram" : " datagrams") : juce::String())
              << (seconds > 0.0 ? " for " + juce::String (seconds) + " s" : juce::String()) << " (" << bufferText << ")" << std::endl;

    const auto start = std::chrono::steady_clock::now();
    int received = 0;
    juce::int64 dropped = 0;
    velmora::AtomicMotionState record;   // as a plug-in instance starts: both hands at rest
    {
        Receiver receiver (fd, start);
        while (count <= 0 || received < count)
        {
            int waitMs = 250;
            const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            if (seconds > 0.0)
            {
                if (elapsed >= seconds)
                    break;
                waitMs = juce::jmin (waitMs, (int) std::ceil ((seconds - elapsed) * 1000.0));
            }

            for (const auto& a : receiver.take (waitMs))
            {
                if (count > 0 && received >= count)
                    break;
                ++received;

                // Shown as text with anything unprintable escaped, so a garbled sender is visible as such.
                juce::String shown;
                for (const auto c : a.read)
                {
                    const auto u = (unsigned char) c;
                    shown << (u >= 32 && u < 127 ? juce::String::charToString ((juce::juce_wchar) u)
                                                 : "\\x" + juce::String::toHexString ((int) u).paddedLeft ('0', 2));
                }
                char fromText[INET_ADDRSTRLEN] = "?";
                ::inet_ntop (AF_INET, &a.from.sin_addr, fromText, sizeof (fromText));
                const bool cut = a.size > a.read.size();
                std::cout << juce::String (a.seconds, 3) << " s  from " << fromText << ":" << ntohs (a.from.sin_port) << "  "
                          << (int) a.size << " bytes" << (cut ? " (the plug-in reads the first " + juce::String ((int) a.read.size()) + ")" : juce::String())
                          << "  \"" << shown << (cut ? "\"…" : "\"") << "\n"
                          << "          -> " << describeDatagram (a.read.data(), a.read.size(), record) << "\n";
            }
            std::cout.flush();
        }
        dropped = receiver.getDropped();
    }
    ::close (fd);
    std::cout << received << " datagram" << (received == 1 ? "" : "s") << " received";
    if (dropped > 0)
        std::cout << " (" << dropped << " more arrived but were not shown: printing fell too far behind)";
    std::cout << std::endl;
    return received > 0 ? 0 : 1;
}

/** Both hands at time t (seconds): slow, musical figures with a gate pulse. */
juce::String sweepFrame (double t)
{
    auto wave = [t] (double hz, double phase) { return 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * t + phase); };
    const double lx = wave (0.07, 0.0), ll = wave (0.11, 1.0), lp = wave (0.05, 2.0) * 0.8, lo = wave (0.13, 0.5);
    const double rx = wave (0.09, 2.5), rl = wave (0.06, 0.3), rp = wave (0.17, 1.7) * 0.6, ro = wave (0.04, 3.0);
    const int lg = std::fmod (t, 4.0) < 0.5 ? 1 : 0, rg = std::fmod (t + 2.0, 4.0) < 0.5 ? 1 : 0;
    juce::StringArray v { juce::String (lx, 4), juce::String (ll, 4), juce::String (lp, 4), juce::String (lo, 4), juce::String (lg),
                          juce::String (rx, 4), juce::String (rl, 4), juce::String (rp, 4), juce::String (ro, 4), juce::String (rg) };
    return v.joinIntoString (",");
}
}

int main (int argc, char** argv)
{
    juce::String host = "127.0.0.1";
    int port = 7001;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "-h" || a == "--help") { std::cout << usage; return 0; }
        if (a == "--version") { std::cout << "halcyra-motion " << JucePlugin_VersionString << "\n"; return 0; }
        if (a == "--host" && i + 1 < argc) { host = argv[++i]; continue; }
        if (a == "--port" && i + 1 < argc)
        {
            const juce::String text (argv[++i]);
            double value = 0.0;
            if (! text.containsOnly ("0123456789") || ! parseNumber (text, 1.0, 65535.0, value))
                return fail ("--port '" + text + "': needs a whole number from 1 to 65535");
            port = (int) value;
            continue;
        }
        args.add (a);
    }
    if (args.isEmpty()) { std::cerr << usage; return 2; }
    if (args[0].startsWith ("-"))
        return fail (args[0] + ": unknown option (see --help)");

    const auto command = args[0];
    args.remove (0);
    juce::String error;

    if (command == "sweep")
    {
        double rate = 30.0, seconds = 10.0;
        juce::String writePath;
        for (int i = 0; i < args.size(); ++i)
        {
            if (args[i] == "--rate" && i + 1 < args.size())
            {
                if (! parseNumber (args[++i], 1.0, 1000.0, rate)) return fail ("sweep: --rate '" + args[i] + "': needs 1 to 1000 Hz");
            }
            else if (args[i] == "--seconds" && i + 1 < args.size())
            {
                if (! parseNumber (args[++i], 1.0e-3, 86400.0, seconds)) return fail ("sweep: --seconds '" + args[i] + "': needs a time up to 86400");
            }
            else if (args[i] == "--write" && i + 1 < args.size()) writePath = args[++i];
            else return fail ("sweep: " + args[i] + ": unknown option");
        }
        if (! (rate >= 1.0 && rate <= 1000.0)) return fail ("sweep: --rate needs 1 to 1000 Hz");
        if (! (seconds > 0.0 && seconds <= 86400.0)) return fail ("sweep: --seconds needs a positive time");

        const int frames = (int) std::floor (seconds * rate) + 1;
        if (writePath.isNotEmpty())
        {
            // Rows go out as they are made (a day at 1 kHz is 86 million of them), into a file
            // beside the target that replaces it only when complete.
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (writePath);
            const juce::TemporaryFile temp (file);
            {
                juce::FileOutputStream out (temp.getFile());
                if (! out.openedOk()) return fail ("cannot write " + file.getFullPathName());
                out << "# time_ms,lPalmX,lLift,lPinch,lOpen,lGate,rPalmX,rLift,rPinch,rOpen,rGate\n";
                for (int f = 0; f < frames; ++f)
                    out << juce::String (juce::roundToInt (1000.0 * f / rate)) << "," << sweepFrame (f / rate) << "\n";
                out.flush();
                if (out.getStatus().failed()) return fail ("cannot write " + file.getFullPathName());
            }
            if (! temp.overwriteTargetFileWithTemporary()) return fail ("cannot write " + file.getFullPathName());
            std::cout << "wrote " << frames << " frames to " << file.getFullPathName() << "\n";
            return 0;
        }

        Destination d;
        if (! d.open (host, port, error)) return fail (error);
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) (1.0e6 * f / rate)));
            if (! d.send (sweepFrame (f / rate))) return fail ("sending to " + host + ":" + juce::String (port) + " failed");
        }
        std::cout << "sent " << frames << " datagrams to " << host << ":" << port << "\n";
        return 0;
    }

    if (command == "send")
    {
        juce::StringArray tokens;
        for (const auto& a : args)
            tokens.addTokens (a, ",", "");
        tokens.removeEmptyStrings();
        juce::StringArray values;
        if (! parseValues (tokens, values, error)) return fail (error);
        Destination d;
        if (! d.open (host, port, error)) return fail (error);
        if (! d.send (values.joinIntoString (","))) return fail ("sending to " + host + ":" + juce::String (port) + " failed");
        std::cout << values.joinIntoString (",") << " -> " << host << ":" << port << "\n";
        return 0;
    }

    if (command == "replay")
    {
        if (args.size() != 1) return fail ("replay needs one motion log file");
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
        if (! file.existsAsFile()) return fail ("motion log not found: " + file.getFullPathName());
        juce::StringArray lines;
        file.readLines (lines);

        std::vector<std::pair<double, juce::String>> frames;
        for (int n = 0; n < lines.size(); ++n)
        {
            const auto line = lines[n].trim();
            if (line.isEmpty() || line.startsWithChar ('#'))
                continue;
            const auto where = file.getFileName() + " line " + juce::String (n + 1) + ": ";
            juce::StringArray tokens;
            tokens.addTokens (line, ",", "");
            double ms = 0.0;
            if (! parseNumber (tokens[0], 0.0, maxLogMillis, ms))
                return fail (where + "time '" + tokens[0].trim() + "' must be a number of milliseconds from 0 to 86400000");
            tokens.remove (0);
            juce::StringArray values;
            if (! parseValues (tokens, values, error))
                return fail (where + error);
            frames.emplace_back (ms, values.joinIntoString (","));
        }
        if (frames.empty()) return fail ("motion log has no frames: " + file.getFullPathName());

        Destination d;
        if (! d.open (host, port, error)) return fail (error);
        const auto start = std::chrono::steady_clock::now();
        for (const auto& [ms, text] : frames)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) (ms * 1000.0)));
            if (! d.send (text)) return fail ("sending to " + host + ":" + juce::String (port) + " failed");
        }
        std::cout << "replayed " << frames.size() << " frames to " << host << ":" << port << "\n";
        return 0;
    }

    if (command == "rest")
    {
        if (! args.isEmpty()) return fail ("rest: " + args[0] + ": takes no arguments");
        Destination d;
        if (! d.open (host, port, error)) return fail (error);
        if (! d.send (restFrame())) return fail ("sending to " + host + ":" + juce::String (port) + " failed");
        std::cout << restFrame() << " -> " << host << ":" << port << "\n";
        return 0;
    }

    if (command == "listen")
    {
        double count = 0.0, seconds = 0.0;
        for (int i = 0; i < args.size(); ++i)
        {
            if (args[i] == "--count" && i + 1 < args.size())
            {
                if (! parseNumber (args[++i], 1.0, 1.0e9, count) || count != std::floor (count))
                    return fail ("listen: --count '" + args[i] + "': needs a whole number from 1");
            }
            else if (args[i] == "--seconds" && i + 1 < args.size())
            {
                if (! parseNumber (args[++i], 1.0e-3, 86400.0, seconds))
                    return fail ("listen: --seconds '" + args[i] + "': needs a time up to 86400");
            }
            else return fail ("listen: " + args[i] + ": unknown option");
        }
        return listen (port, (int) count, seconds);
    }

    return fail (command + ": unknown command (see --help)");
}
