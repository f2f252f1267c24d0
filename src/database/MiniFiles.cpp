/*
 * Converts between the records in memory and the bytes of the profile's binary files. The encoders
 * copy the structs' memory as it stands, so a change to a struct's layout changes its file too.
 * The readers treat length differently: the unit profile has a separate check to run before
 * decoding, short system parameters are refused, and a short audio key is filled up with zeros.
 */
#include "database/MiniFiles.h"

#include <algorithm>
#include <cstring>

const unsigned char MINI_ROUTING_MARK[4] = {0x00, 0x00, 0x80, 0x3F};

namespace {

struct ByteRange {
    std::size_t first;
    std::size_t last;
};

// The fields of MiniSystemParams.bin that are taken over the defaults.
constexpr ByteRange kMiniSystemParamsFields[] = {{0, 1}, {2, 5}, {42, 47}, {54, 54}, {55, 55}};

}  // namespace

std::string EncodeMiniRoutingTbl(const std::vector<sGuDbHead>& heads)
{
    std::string bytes(reinterpret_cast<const char*>(MINI_ROUTING_MARK), sizeof(MINI_ROUTING_MARK));
    bytes.append(4, '\0');
    for (const sGuDbHead& head : heads)
        bytes.append(reinterpret_cast<const char*>(&head), sizeof(head));
    return bytes;
}

MiniRoutingCheck CheckMiniRoutingTbl(const std::string& bytes)
{
    // The first test also keeps the unsigned subtraction from wrapping round. With an 8-byte start
    // and 16-byte heads, 40 bytes pass as two heads and 41 fail.
    if (bytes.size() < MINI_ROUTING_START_SIZE ||
        (bytes.size() - MINI_ROUTING_START_SIZE) % MINI_ROUTING_HEAD_SIZE != 0)
        return MiniRoutingCheck::BadSize;
    if (std::memcmp(bytes.data(), MINI_ROUTING_MARK, sizeof(MINI_ROUTING_MARK)) != 0)
        return MiniRoutingCheck::BadMark;
    return MiniRoutingCheck::Valid;
}

std::vector<sGuDbHead> DecodeMiniRoutingTbl(const std::string& bytes)
{
    std::vector<sGuDbHead> heads;
    // Only whole heads are read, and the mark is not looked at here; that is left to
    // CheckMiniRoutingTbl.
    for (std::size_t offset = MINI_ROUTING_START_SIZE; offset + MINI_ROUTING_HEAD_SIZE <= bytes.size();
         offset += MINI_ROUTING_HEAD_SIZE) {
        sGuDbHead head;
        std::memcpy(&head, bytes.data() + offset, sizeof(head));
        heads.push_back(head);
    }
    return heads;
}

std::string EncodeMiniSystemParams(const sSystemParamsRecord& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

bool MergeMiniSystemParams(const std::string& bytes, sSystemParamsRecord& record)
{
    if (bytes.size() < MINI_SYSTEM_PARAMS_MIN_SIZE)
        return false;
    unsigned char* target = reinterpret_cast<unsigned char*>(&record);
    // Both ends of a range are included, hence the + 1: {42, 47} copies six bytes, to the same
    // offset they have in the file.
    for (const ByteRange& range : kMiniSystemParamsFields)
        std::memcpy(target + range.first, bytes.data() + range.first, range.last - range.first + 1);
    return true;
}

std::string EncodeMiniAudioKey(const sAudioKeyBlock& block)
{
    return std::string(reinterpret_cast<const char*>(&block), sizeof(block));
}

sAudioKeyBlock DecodeMiniAudioKey(const std::string& bytes)
{
    sAudioKeyBlock block;
    std::memset(&block, 0, sizeof(block));
    std::memcpy(&block, bytes.data(), std::min(bytes.size(), sizeof(block)));
    return block;
}
