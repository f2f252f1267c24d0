/*
 * Checks the wire form of messenger messages, the order that tells conversations apart, and the
 * text describing a peer. A message is made in two steps: BuildMessengerHead writes the 76-byte
 * head into a buffer, then a payload setter adds its bytes and settles the length.
 * ReadMessengerMessage goes the other way and must refuse whatever does not fit the length
 * received.
 */
#include "admin/MessengerMessages.h"
#include "database/ByteOrder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>

namespace {

// Returns the address in network byte order, as inet_pton stores it, so its bytes can go into a
// message unswapped.
DWORD Ip(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

TEST(MessengerMessages, InvitationBytes)
{
    MessengerBuffer buffer;
    sMessengerSenderData me = MakeSenderData(APP_TYPE_ACP, 0, Ip("127.0.0.9"), "alice");
    sMessengerSenderData peer = MakeSenderData(APP_TYPE_WS_GU, HostToNet16(0x0102), Ip("127.0.0.10"), "bob");
    BuildMessengerHead(buffer, me, peer, MESSENGER_CLASS_CONVERSATION, MESSENGER_KIND_INVITE);
    SetTextPayload(buffer, HostToNet32(0x11223344), "hi");
    // The payload is a 4-byte timestamp, the two letters of "hi" and a terminator: 7 bytes after
    // the 76 of the head.
    ASSERT_EQ(buffer.length, 76 + 7);
    const BYTE* b = buffer.bytes;
    // Sender and peer each take 31 bytes, from offsets 8 and 39. Within such a block the type
    // comes first, the unit id at 1, the address at 7 and the name at 11, so the sender's address
    // is at 15 and its name at 19.
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 4);
    EXPECT_EQ(b[8], 6);
    EXPECT_EQ(std::vector<BYTE>(b + 15, b + 19), (std::vector<BYTE>{127, 0, 0, 9}));
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 19), "alice");
    EXPECT_EQ(b[39], 2);
    EXPECT_EQ(b[40], 0x01);
    EXPECT_EQ(b[41], 0x02);
    // Class and kind, then the payload length of 7, as 16-bit values with the high byte first.
    EXPECT_EQ(std::vector<BYTE>(b + 70, b + 76), (std::vector<BYTE>{0, 1, 0, 2, 0, 7}));
    EXPECT_EQ(std::vector<BYTE>(b + 76, b + 83), (std::vector<BYTE>{0x11, 0x22, 0x33, 0x44, 'h', 'i', 0}));
    // The rest of the buffer must be zero, so nothing stale follows the message.
    for (std::size_t i = 83; i < MESSENGER_BUFFER_SIZE; ++i)
        ASSERT_EQ(b[i], 0) << i;
}

TEST(MessengerMessages, AcknowledgementAndByeBytes)
{
    MessengerBuffer buffer;
    BuildMessengerHead(buffer, {}, {}, MESSENGER_CLASS_CONVERSATION, MESSENGER_KIND_INVITE_REPLY);
    SetAckPayload(buffer, HostToNet32(5), HostToNet32(7), INVITE_REJECTED);
    ASSERT_EQ(buffer.length, 85);
    // The payload length is 9: two 4-byte timestamps and one error byte. INVITE_REJECTED is -2,
    // which as a byte is 254 and must come back as -2 when read.
    EXPECT_EQ(std::vector<BYTE>(buffer.bytes + 74, buffer.bytes + 85),
              (std::vector<BYTE>{0, 9, 0, 0, 0, 5, 0, 0, 0, 7, 254}));
    MessengerMessage read;
    ASSERT_TRUE(ReadMessengerMessage(buffer.bytes, static_cast<std::size_t>(buffer.length), read));
    EXPECT_EQ(read.kind, 3);
    EXPECT_EQ(read.error, -2);
    EXPECT_EQ(read.ackedTimestampNet, HostToNet32(7));

    // Reusing the buffer must start the length afresh: 76 + 4 = 80, not 4 more than the 85 before.
    BuildMessengerHead(buffer, {}, {}, MESSENGER_CLASS_CONVERSATION, MESSENGER_KIND_BYE);
    SetByePayload(buffer, HostToNet32(9));
    EXPECT_EQ(buffer.length, 80);
}

TEST(MessengerMessages, ReceivedMessagesCheckedAgainstLength)
{
    MessengerBuffer buffer;
    BuildMessengerHead(buffer, {}, {}, MESSENGER_CLASS_CONVERSATION, MESSENGER_KIND_TEXT);
    // Five letters, a terminator and the timestamp make a payload of 10, so the message is 86
    // bytes long.
    SetTextPayload(buffer, 1, "hello");
    MessengerMessage read;
    auto length = static_cast<std::size_t>(buffer.length);
    ASSERT_TRUE(ReadMessengerMessage(buffer.bytes, length, read));
    EXPECT_EQ(read.text, "hello");
    // Shorter than its payload, shorter than the header.
    EXPECT_FALSE(ReadMessengerMessage(buffer.bytes, length - 1, read));
    // 75 is one byte less than the head, so not even the payload length may be relied on.
    EXPECT_FALSE(ReadMessengerMessage(buffer.bytes, 75, read));
    // A text without its terminator.
    buffer.bytes[length - 1] = 'x';
    EXPECT_FALSE(ReadMessengerMessage(buffer.bytes, length, read));
    // A text longer than 1024 characters, and a payload longer than the buffer.
    std::vector<BYTE> big(MESSENGER_BUFFER_SIZE + 10, 'a');
    std::memcpy(big.data(), buffer.bytes, 76);
    // Only the length field of the copied head changes. The zero at 76 + 1999 is the last byte of
    // the 2000-byte payload, so the text is terminated and its size alone must cause the refusal.
    StoreNet16(big.data() + 74, 2000);
    big[76 + 1999] = 0;
    EXPECT_FALSE(ReadMessengerMessage(big.data(), big.size(), read));
    StoreNet16(big.data() + 74, 4001);
    EXPECT_FALSE(ReadMessengerMessage(big.data(), big.size(), read));
    // An acknowledgement too short for its error byte.
    BuildMessengerHead(buffer, {}, {}, MESSENGER_CLASS_CONVERSATION, MESSENGER_KIND_ACK);
    // This payload is 4 bytes long, while an acknowledgement needs 9.
    SetByePayload(buffer, 1);
    EXPECT_FALSE(ReadMessengerMessage(buffer.bytes, static_cast<std::size_t>(buffer.length), read));
}

TEST(MessengerMessages, ConversationKeys)
{
    SenderDataLess less;
    // Two keys are the same conversation when neither sorts before the other, which is how an
    // ordered map compares its keys. The tests therefore need no equality operator.
    auto same = [&](const sMessengerSenderData& a, const sMessengerSenderData& b) {
        return !less(a, b) && !less(b, a);
    };
    // Consoles: by address and user name.
    EXPECT_FALSE(same(MakeSenderData(6, 0, Ip("127.0.0.1"), "ann"), MakeSenderData(6, 0, Ip("127.0.0.2"), "ann")));
    EXPECT_FALSE(same(MakeSenderData(6, 0, Ip("127.0.0.1"), "ann"), MakeSenderData(6, 0, Ip("127.0.0.1"), "bea")));
    // Units 7 and 8 differ here, yet the unit does not count for consoles.
    EXPECT_TRUE(same(MakeSenderData(6, 7, Ip("127.0.0.1"), "ann"), MakeSenderData(6, 8, Ip("127.0.0.1"), "ann")));
    // WS-GU peers: by unit and address, not by name; type 0 keys like 2 within its own type.
    EXPECT_TRUE(same(MakeSenderData(2, 5, Ip("127.0.0.1"), "ann"), MakeSenderData(2, 5, Ip("127.0.0.1"), "bea")));
    EXPECT_FALSE(same(MakeSenderData(2, 5, Ip("127.0.0.1"), "ann"), MakeSenderData(2, 6, Ip("127.0.0.1"), "ann")));
    EXPECT_TRUE(same(MakeSenderData(0, 5, Ip("127.0.0.1"), "ann"), MakeSenderData(0, 5, Ip("127.0.0.1"), "x")));
    // The type is compared before the unit: type 2 with unit 9 comes before type 6 with unit 0.
    EXPECT_TRUE(less(MakeSenderData(2, 9, 0, ""), MakeSenderData(6, 0, 0, "")));
    // Other types: every byte counts.
    EXPECT_FALSE(same(MakeSenderData(1, 5, 0, "ann"), MakeSenderData(1, 5, 0, "bea")));
}

TEST(MessengerMessages, PeerDescription)
{
    // The console text, built with false, ends in the address. The WS-GU text, built with true,
    // shows neither the address nor unit 77.
    EXPECT_EQ(PeerDescription("Incoming call from: ", MakeSenderData(6, 0, Ip("127.0.0.3"), "ann"), false),
              "Incoming call from: ann, application ACP, IP: 127.0.0.3");
    EXPECT_EQ(PeerDescription("", MakeSenderData(2, 77, 0, "gu"), true), "gu, application WS-GU");
}

}  // namespace
