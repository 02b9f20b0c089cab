// Any bytes as the user's artwork, through the header check and the checked decoders.

#include "FuzzSupport.h"
#include "plugin/ArtworkFile.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using fuzzsupport::require;
    namespace artwork = velmora::ArtworkFile;

    const auto header = artwork::inspect (data, size);
    const auto result = artwork::decode (data, size);
    if (! result.ok())
    {
        require (result.problem.isNotEmpty());
        return 0;
    }

    // Only what the header allowed decodes, at the size it declared, and every pixel is a
    // premultiplied colour.
    const auto& image = result.image;
    require (header.problem.isEmpty() && image.getWidth() == header.width && image.getHeight() == header.height);
    require ((juce::int64) image.getWidth() * image.getHeight() <= artwork::maxPixels && image.getFormat() == juce::Image::ARGB);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            require (p->getRed() <= p->getAlpha() && p->getGreen() <= p->getAlpha() && p->getBlue() <= p->getAlpha());
        }
    return 0;
}
