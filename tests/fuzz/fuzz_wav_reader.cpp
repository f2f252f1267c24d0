// A recorded WAV file as the audio windows read it: the reader never reads past the bytes it is given (the sanitizer
// stops it), returns samples only for a file it accepts, and never more than the limit or the bytes hold.
#include "FuzzSupport.h"

#include "audio/WavFile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    // An exact copy: a read one byte past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    for (std::size_t limit : {std::size_t{0}, std::size_t{3}, std::size_t{80000}}) {
        RecordedSamples read = ReadRecordedSamples(bytes.data(), bytes.size(), limit);
        if (!read.error.empty() && !read.samples.empty())
            std::abort();
        if (read.samples.size() > limit || (size >= 44 && read.samples.size() > (size - 44) / 2))
            std::abort();
        if (read.Peak() < 0 || read.Peak() > 32768)
            std::abort();
    }
    return 0;
}
