#pragma once

#include "ArtworkFile.h"

namespace velmora
{

/** The PNG and JPEG decoders behind ArtworkFile::decode: the system's libpng and libjpeg through
    their error-reporting interfaces, so damage comes back as a reason, never as a crash. Each
    checks the size its library reads against ArtworkFile's limits before allocating anything. */
namespace ArtworkDecoders
{
    ArtworkFile::Result decodePng (const void* data, size_t numBytes, const std::atomic<bool>* cancel);
    ArtworkFile::Result decodeJpeg (const void* data, size_t numBytes, const std::atomic<bool>* cancel);
}

} // namespace velmora
