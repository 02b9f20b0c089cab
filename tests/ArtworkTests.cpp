// The user's artwork read from files of every kind: what the reader decodes and how, the sizes
// it refuses from the header alone, the window that shows a picture once it is read (and closes
// safely while it is), and every hostile file opened through the real window in a process of
// its own, through a restored host state and through ART, as a host's process would meet it.

#include "ArtworkPictures.h"
#include "plugin/ArtworkFile.h"
#include "plugin/PluginEditor.h"
#include "plugin/UserPresetFile.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is handed this so each child process runs with the test's own environment.
extern char** environ;

using namespace artworktest;
using velmora::ArtworkFile::Format;

namespace
{
juce::File freshFolder (const char* name)
{
    // Names a unique path in the temporary folder and makes it a directory, so each test writes
    // into its own folder and can delete it whole afterwards.
    auto folder = juce::File::createTempFile (name);
    folder.createDirectory();
    return folder;
}

juce::File writeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    if (data.isEmpty())
        file.create();   // (JUCE deletes a file replaced with nothing)
    else
        file.replaceWithData (data.getData(), data.getSize());
    // Returning the file lets a case write its data and hand on the path in one expression.
    return file;
}

velmora::ArtworkFile::Result decode (const juce::MemoryBlock& data)
{
    return velmora::ArtworkFile::decode (data.getData(), data.getSize());
}

// Compares each of the four channels on its own. For example, tolerance 3 accepts a decoded red of
// 253 against an expected 255, which covers rounding when half-transparent pixels are
// premultiplied.
bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}
}

//==============================================================================
TEST (ArtworkFile, DecodesEveryPixelKindToPremultipliedArgb)
{
    struct Pixel { int x, y; juce::Colour colour; };
    // tolerance is the largest difference allowed per channel; pixels lists only the points
    // sampled, not the whole picture.
    struct Case { const char* name; juce::MemoryBlock file; int width, height, tolerance; std::vector<Pixel> pixels; };

    // Expected colours follow from the bytes above. The palette's index 1 is (9, 9, 9), but tRNS
    // gives it alpha 0, so premultiplied it reads as transparent black. 16-bit grey 0xffff is
    // white. Interlaced pixel (2, 0) is (40·2, 40·0, 200) = (80, 0, 200). The JPEG cases get a
    // nonzero tolerance only where encoding is lossy.
    const Case cases[] = {
        { "RGBA, one pixel half transparent", png (2, 1, 8, 6, deflate (rows (bytes ({ 255, 0, 0, 255, 0, 0, 255, 128 }), 8))), 2, 1, 3,
          { { 0, 0, juce::Colour (255, 0, 0) }, { 1, 0, juce::Colour ((juce::uint8) 0, 0, 255, (juce::uint8) 128) } } },
        { "palette with a transparent entry", png (2, 1, 8, 3, deflate (rows (bytes ({ 0, 1 }), 2)),
                                                   { { "PLTE", bytes ({ 0, 200, 0, 9, 9, 9 }) }, { "tRNS", bytes ({ 255, 0 }) } }), 2, 1, 0,
          { { 0, 0, juce::Colour (0, 200, 0) }, { 1, 0, juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 0) } } },
        { "16-bit grey", png (2, 1, 16, 0, deflate (rows (bytes ({ 255, 255, 0, 0 }), 4))), 2, 1, 0,
          { { 0, 0, juce::Colours::white }, { 1, 0, juce::Colours::black } } },
        { "grey with alpha", png (1, 1, 8, 4, deflate (rows (bytes ({ 100, 255 }), 2))), 1, 1, 0, { { 0, 0, juce::Colour (100, 100, 100) } } },
        { "interlaced RGB", interlacedPng(), 3, 3, 0,
          { { 0, 0, juce::Colour (0, 0, 200) }, { 2, 0, juce::Colour (80, 0, 200) }, { 1, 1, juce::Colour (40, 40, 200) },
            { 0, 2, juce::Colour (0, 80, 200) }, { 2, 2, juce::Colour (80, 80, 200) } } },
        { "JPEG in colour", encoded (juce::JPEGImageFormat(), 16, 16, juce::Colours::orange), 16, 16, 6, { { 8, 8, juce::Colours::orange } } },
        { "grey JPEG", greyJpeg(), 8, 8, 0, { { 3, 3, juce::Colour (128, 128, 128) } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = decode (c.file);
        // An ASSERT ends the whole test, not just this case, and prints the reader's problem text.
        ASSERT_TRUE (result.ok()) << result.problem;
        // Every kind, including opaque RGB and grey, must come back as ARGB.
        EXPECT_EQ (result.image.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (result.image.getWidth(), c.width);
        EXPECT_EQ (result.image.getHeight(), c.height);
        for (const auto& p : c.pixels)
            EXPECT_TRUE (near (result.image.getPixelAt (p.x, p.y), p.colour, c.tolerance))
                << p.x << "," << p.y << " is " << result.image.getPixelAt (p.x, p.y).toDisplayString (true);
    }
}

// The allowed and refused pairs bracket the limits. 8192 × 4882 = 39 993 344 pixels passes; 6400 ×
// 6400 = 40 960 000 fails though neither side exceeds 8192; 8193 on either side fails. A zero side
// or a width of 2^31 also fails.
TEST (ArtworkFile, RefusesFromTheHeaderAnySizeOverTheLimits)
{
    const auto jpeg = encoded (juce::JPEGImageFormat(), 16, 16, juce::Colours::orange);
    // Fill bytes before a marker and a comment segment before the frame header are walked over.
    auto padded = bytes ({ 0xff, 0xd8, 0xff, 0xff, 0xff, 0xfe, 0x00, 0x05, 'h', 'i', '!' });
    // The encoded JPEG's own first two bytes (its start marker) are skipped, since the padded
    // prefix already begins with one.
    padded.append (static_cast<const char*> (jpeg.getData()) + 2, jpeg.getSize() - 2);

    // allowed means inspect reports no problem; format must be recognised even when the size is
    // refused.
    struct Case { const char* name; juce::MemoryBlock header; Format format; bool allowed; };
    const Case cases[] = {
        { "PNG 8192 x 4882 (just under 40 megapixels)", png (8192, 4882, 8, 2, {}), Format::png, true },
        { "PNG 8193 x 1", png (8193, 1, 8, 2, {}), Format::png, false },
        { "PNG 1 x 8193", png (1, 8193, 8, 2, {}), Format::png, false },
        { "PNG 6400 x 6400 (41 megapixels)", png (6400, 6400, 8, 2, {}), Format::png, false },
        { "PNG 0 x 10", png (0, 10, 8, 2, {}), Format::png, false },
        { "PNG 2^31 x 1", png (0x80000000u, 1, 8, 2, {}), Format::png, false },
        { "JPEG 8192 x 4882", withFrameSize (jpeg, 8192, 4882), Format::jpeg, true },
        { "JPEG 8193 x 8", withFrameSize (jpeg, 8193, 8), Format::jpeg, false },
        { "JPEG whose height comes later", withFrameSize (jpeg, 16, 0), Format::jpeg, false },
        { "JPEG with fill bytes and a comment first", padded, Format::jpeg, true },
        { "JPEG whose first segment runs past the end", bytes ({ 0xff, 0xd8, 0xff, 0xe0, 0x40, 0x00, 0x00 }), Format::jpeg, false },
        { "JPEG with scan data before any frame", bytes ({ 0xff, 0xd8, 0xff, 0xda, 0x00, 0x02 }), Format::jpeg, false },
        { "GIF of one pixel (GIF is not read)", gif (1, 1), Format::gif, false },
        { "text", juce::MemoryBlock ("picture", 7), Format::unknown, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // inspect sees only the bytes given. The PNG cases carry an empty IDAT, so a verdict here
        // cannot depend on decoding pixels.
        const auto header = velmora::ArtworkFile::inspect (c.header.getData(), c.header.getSize());
        EXPECT_EQ (header.format, c.format);
        EXPECT_EQ (header.problem.isEmpty(), c.allowed) << header.problem;
    }
}

//==============================================================================
namespace
{
// Points the user data root at a fresh folder for each test and restores the previous root
// afterwards, so nothing the window stores lands in the real user folder.
class ArtworkWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousRoot = velmora::UserPresetFile::dataRoot();
        root = freshFolder ("halcyra-artwork");
        velmora::UserPresetFile::setDataRootOverride (root);
    }

    void TearDown() override
    {
        velmora::UserPresetFile::setDataRootOverride (previousRoot);
        root.deleteRecursively();
    }

    // The path is set before the editor is created, so the window starts reading as it opens. The
    // returned pointer owns the editor, and resetting it closes the window.
    std::unique_ptr<VelmoraSynthAudioProcessorEditor> openOn (VelmoraSynthAudioProcessor& processor, const juce::File& picture)
    {
        processor.setCustomArtworkPath (picture.getFullPathName());
        return std::unique_ptr<VelmoraSynthAudioProcessorEditor> (static_cast<VelmoraSynthAudioProcessorEditor*> (processor.createEditor()));
    }

    juce::File root, previousRoot;
};
}

TEST_F (ArtworkWindow, ShowsThePictureOnceReadAndClosesSafelyWhileReading)
{
    VelmoraSynthAudioProcessor processor { testsupport::offline };
    // Large enough that reading it takes a while: 6000 × 6000 of one colour.
    const auto picture = writeFile (root.getChildFile ("big.png"), png (6000, 6000, 8, 2, deflateZeroRows (6000 * 3, 6000)));

    // The window opens at once with no picture, paints, and shows it when the read is done.
    auto window = openOn (processor, picture);
    // Straight after opening there is no picture yet, because reading runs while the window is
    // already up.
    EXPECT_FALSE (window->getCustomArtwork().isValid());
    // Painting onto an offscreen canvas checks that the window paints without a picture.
    juce::Image canvas (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    {
        juce::Graphics g (canvas);
        window->paint (g);
    }
    // Pumps the message loop in 10 ms steps, at most 2000 times (20 s), stopping as soon as the
    // picture arrives.
    for (int k = 0; k < 2000 && ! window->getCustomArtwork().isValid(); ++k)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (window->getCustomArtwork().getWidth(), 6000);

    // Closed while reading: the read stops, and its end finds no window to give a picture to.
    for (int k = 0; k < 3; ++k)
    {
        // Each pass destroys the window straight after it starts reading. The 50 ms of dispatching
        // lets any pending completion run after the window is gone, which must not crash.
        window = openOn (processor, picture);
        window.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // CLR while the picture is still being read: that read is dropped and nothing shows.
    window = openOn (processor, picture);
    // Clicks the clear button while the read is still running.
    dynamic_cast<juce::Button*> (window->getDesign().findChildWithID ("Clear Art"))->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Waits up to 30 s for the read to end. The picture must still be absent, because the clear
    // came after the read began.
    EXPECT_TRUE (window->waitForArtwork (30000));
    EXPECT_FALSE (window->getCustomArtwork().isValid());
}

//==============================================================================
namespace
{
/** How a child process ended. */
struct ChildOutcome
{
    // finished stays false when the child could not be spawned or was killed at the timeout.
    // exitCode stays -1 unless it exited normally, and signal stays 0 unless a signal ended it.
    bool finished = false, exitedNormally = false;
    int exitCode = -1, signal = 0;
    juce::String output;
};

/** Runs `args` with its output in `log`, killing it if it is still running after `timeoutMs`. */
ChildOutcome runChild (const juce::StringArray& args, const juce::File& log, int timeoutMs)
{
    ChildOutcome outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child's stdout goes to the log, truncated each run; the dup2 below sends stderr to the
    // same file, so one log holds both.
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    std::vector<std::string> strings;
    for (const auto& a : args)
        strings.push_back (a.toStdString());
    // argv points into strings, which is filled completely beforehand, so its buffers no longer
    // move.
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    // posix_spawn takes argv[0] as a path and does no PATH search, so the first argument must be
    // the program's full path.
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        return outcome;

    int status = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Polls without blocking every 20 ms until the child ends or the deadline passes.
    while (waitpid (pid, &status, WNOHANG) == 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            // After SIGKILL, the blocking waitpid reaps the child; the log is still read so a hang
            // can be reported with its output.
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            outcome.output = log.loadFileAsString();
            return outcome;
        }
        juce::Thread::sleep (20);
    }
    outcome.finished = true;
    outcome.exitedNormally = WIFEXITED (status);
    outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    outcome.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    outcome.output = log.loadFileAsString();
    return outcome;
}

/** One picture file given as artwork: how it is made, and what the window makes of it. */
struct PictureCase
{
    const char* id;
    const char* description;
    std::function<juce::File (const juce::File& folder)> make;
    // For example "64x32"; it must match the child's printed lines exactly.
    const char* shown;    // "none", or the picture's size as "WxH"
    int artFailures;      // failure boxes ART shows for it
};

juce::File put (const juce::File& folder, const char* name, const juce::MemoryBlock& data)
{
    return writeFile (folder.getChildFile (name), data);
}

// jmin keeps a count past the end from reading beyond the data: asking 60 bytes of a 40-byte block
// copies 40.
juce::MemoryBlock firstBytes (const juce::MemoryBlock& data, size_t count)
{
    return juce::MemoryBlock (data.getData(), juce::jmin (count, data.getSize()));
}

// Most cases are made from bytes, but a few are other kinds of path. A FIFO with no writer blocks
// a plain read forever. /dev/zero never ends. A copied executable is real machine code with a
// picture's extension. A folder, which ART reports with no failure box.
const PictureCase pictureCases[] = {
    // The files that crashed or hung the window.
    { "TruncatedPng", "a PNG cut off after its first 60 bytes",
      [] (auto& f) { return put (f, "cut.png", firstBytes (noisyPng (64), 60)); }, "none", 1 },
    { "PngClaimingAMillionSquared", "a PNG whose header claims 1 000 000 x 1 000 000",
      [] (auto& f) { return put (f, "huge.png", png (1000000, 1000000, 8, 6, deflateZeroRows (64, 4))); }, "none", 1 },
    { "DecompressionBombPng", "a valid 20 000 x 20 000 PNG of one colour (inflates to 1.6 GB)",
      [] (auto& f) { return put (f, "bomb.png", png (20000, 20000, 8, 6, deflateZeroRows (20000 * 4, 20000))); }, "none", 1 },
    { "JpegClaiming65500Squared", "a JPEG frame claiming 65 500 x 65 500",
      [] (auto& f) { return put (f, "huge.jpg", withFrameSize (encoded (juce::JPEGImageFormat(), 64, 32, juce::Colours::orange), 65500, 65500)); },
      "none", 1 },
    { "GifNamedPngClaiming65535Squared", "a GIF named .png claiming 65 535 x 65 535",
      [] (auto& f) { return put (f, "screen.png", gif (65535, 65535)); }, "none", 1 },
    { "FifoNamedPng", "a FIFO named .png that nobody writes to",
      [] (auto& f) { const auto fifo = f.getChildFile ("pipe.png"); mkfifo (fifo.getFullPathName().toRawUTF8(), 0600); return fifo; },
      "none", 1 },
    // What was refused quietly before, and stays so.
    { "EmptyFile", "an empty file", [] (auto& f) { return put (f, "empty.png", {}); }, "none", 1 },
    { "Text", "a text file", [] (auto& f) { return put (f, "notes.png", juce::MemoryBlock ("not a picture", 13)); }, "none", 1 },
    { "Executable", "an executable", [] (auto& f) {
          const auto copy = f.getChildFile ("program.jpg");
          // A copy of a real program gives bytes that are neither text nor any picture format.
          juce::File ("/bin/true").copyFileTo (copy);
          return copy; }, "none", 1 },
    { "Folder", "a folder", [] (auto& f) { const auto d = f.getChildFile ("folder.png"); d.createDirectory(); return d; }, "none", 0 },
    { "DevZero", "/dev/zero", [] (auto&) { return juce::File ("/dev/zero"); }, "none", 1 },
    // More damage of the same kinds.
    { "PngWithGarbageImageData", "a PNG whose image data is not a zlib stream",
      [] (auto& f) { return put (f, "garbage.png", png (64, 64, 8, 6, firstBytes (noisyPng (64), 4000))); }, "none", 1 },
    { "TruncatedJpeg", "a JPEG cut off in its scan",
      [] (auto& f) { const auto jpeg = encoded (juce::JPEGImageFormat(), 64, 64, juce::Colours::orange);
                     // Dropping the last 40 bytes cuts into the scan and removes the end marker.
                     return put (f, "cut.jpg", firstBytes (jpeg, jpeg.getSize() - 40)); }, "none", 1 },
    { "FileOver32MB", "a PNG padded past 32 MB",
      [] (auto& f) { const auto file = put (f, "long.png", noisyPng (8));
                     // truncate lengthens the file to 33 MB, so past the 8 × 8 PNG it reads as
                     // zeros. Only the file's size is over the limit, not its picture.
                     truncate (file.getFullPathName().toRawUTF8(), 33 * 1024 * 1024); return file; }, "none", 1 },
    { "SmallGif", "a valid GIF (not read)", [] (auto& f) { return put (f, "tiny.gif", gif (1, 1)); }, "none", 1 },
    // Pictures that still show.
    { "ValidPng", "a PNG", [] (auto& f) { return put (f, "art.png", encoded (juce::PNGImageFormat(), 64, 32, juce::Colours::orange)); }, "64x32", 0 },
    { "ValidJpeg", "a JPEG", [] (auto& f) { return put (f, "photo.jpg", encoded (juce::JPEGImageFormat(), 48, 40, juce::Colours::teal)); }, "48x40", 0 },
    { "PngNamedJpg", "a PNG named .jpg", [] (auto& f) { return put (f, "named.jpg", noisyPng (20)); }, "20x20", 0 },
};

// Lets gtest print a case by its id instead of dumping the struct's bytes.
void PrintTo (const PictureCase& c, std::ostream* out) { *out << c.id; }

class ArtworkFromAFile : public ::testing::TestWithParam<PictureCase>
{
protected:
    void SetUp() override   { folder = freshFolder ("halcyra-artwork-case"); }
    void TearDown() override { folder.deleteRecursively(); }
    juce::File folder;
};
}

// A restored state naming the file, then ART given it: the process ends normally in bounded time,
// the window shows the picture only when it decodes, and only such a picture is copied.
TEST_P (ArtworkFromAFile, OpensTheWindowInItsOwnProcessWithoutCrashOrHang)
{
    const auto& c = GetParam();
    SCOPED_TRACE (c.description);
    // make may create a file, a FIFO or a folder in this case's folder, or return a path outside
    // it such as /dev/zero.
    const auto picture = c.make (folder);
    const auto dataRoot = folder.getChildFile ("data");
    dataRoot.createDirectory();

    // The opener program gets the data root and the picture path; its combined output goes to a
    // log in the case folder, with 120 s allowed.
    const auto outcome = runChild ({ HALCYRA_ARTWORK_OPENER, dataRoot.getFullPathName(), picture.getFullPathName() },
                                   folder.getChildFile ("opener.log"), 120000);
    // Checked in order: it ended in time, it was not killed by a signal, and it exited with 0;
    // each failure prints the child's log.
    ASSERT_TRUE (outcome.finished) << "still running after 120 s:\n" << outcome.output;
    ASSERT_TRUE (outcome.exitedNormally) << "killed by signal " << outcome.signal << ":\n" << outcome.output;
    ASSERT_EQ (outcome.exitCode, 0) << outcome.output;

    const bool shows = juce::String (c.shown) != "none";
    const auto artworkFolder = dataRoot.getChildFile ("Marrowfen/Halcyra/Artwork");
    const auto copy = artworkFolder.getChildFile (picture.getFileName());
    // The stored path is expected empty whenever the picture does not show.
    const auto storedPath = shows ? copy.getFullPathName() : juce::String();
    // The child prints one line for the restored state and one for ART. For ValidPng both say
    // 64x32, and ART adds failures 0 and the copy's path ending in Artwork/art.png.
    EXPECT_TRUE (outcome.output.contains ("state: " + juce::String (c.shown) + "\n")) << outcome.output;
    EXPECT_TRUE (outcome.output.contains ("art: " + juce::String (c.shown) + " failures " + juce::String (c.artFailures)
                                          + " path \"" + storedPath + "\"\n")) << outcome.output;

    // Lists files and folders recursively, so a stray subfolder or partial copy also counts.
    const auto kept = artworkFolder.findChildFiles (juce::File::findFilesAndDirectories, true);
    if (shows)
    {
        ASSERT_EQ (kept.size(), 1);
        // The single copy must be byte for byte the picture given, not a re-encoding.
        EXPECT_TRUE (copy.hasIdenticalContentTo (picture));
    }
    else
        EXPECT_TRUE (kept.isEmpty()) << kept[0].getFullPathName();
}

// Each case's id becomes its test name, so ids must stay unique and usable as gtest names.
INSTANTIATE_TEST_SUITE_P (Cases, ArtworkFromAFile, ::testing::ValuesIn (pictureCases),
                          [] (const auto& test) { return std::string (test.param.id); });
