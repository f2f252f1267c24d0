// Framed receive over a loopback TCP connection against bare recv loops moving the same bytes. A sender thread
// streams whole frames (2-byte length in network order, then the body); the receiver takes them one by one.
//   BM_FramedReceive/n: CFrameReader::ReceiveInPlace per frame, as the OMC receive task takes its frames.
//   BM_PlainReceive/n:  rcv_tcp_message_bsd per frame, as one-shot readers take theirs (two recv calls a frame).
//   BM_BareReceive/n:   the bare C loop for the same frames: recv the two length bytes, then recv the body.
//   BM_BulkReceive/n:   recv of the whole stream in 64 KiB pieces, ignoring the frames: the bare baseline.
// n is the body length in bytes; 0 gives a mix of lengths from 8 to 5000. The receiving and the sending thread run
// each on a processor of its own (the first two the process may use) while a connection lasts: left to the
// scheduler, the two shared one processor for parts of some runs, which halved those runs' figures at random. Every
// side hands what it delivers (the bodies, or the pieces of the bulk recv) to the same consumer, which reads each
// delivered byte once, as a user of the bytes would.
#include "BenchFigures.h"

#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMixedLengths[] = {8, 24, 60, 150, 400, 900, 1800, 3000, 4200, 5000};
constexpr std::size_t kStreamTarget = 1 << 20;

// Whole frames filling about a megabyte, sent again and again.
std::vector<char> BuildStream(int bodyLength)
{
    std::vector<char> stream;
    std::size_t next = 0;
    while (stream.size() < kStreamTarget) {
        int length = bodyLength > 0 ? bodyLength : kMixedLengths[next++ % std::size(kMixedLengths)];
        WORD lengthNet = htons(static_cast<WORD>(length));
        const char* lengthBytes = reinterpret_cast<const char*>(&lengthNet);
        stream.insert(stream.end(), lengthBytes, lengthBytes + 2);
        for (int i = 0; i < length; ++i)
            stream.push_back(static_cast<char>(i));
    }
    return stream;
}

// The first two processors of a set; fewer when it holds fewer.
std::vector<int> FirstTwoProcessors(const cpu_set_t& set)
{
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE && processors.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &set))
            processors.push_back(cpu);
    return processors;
}

void RunOn(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// A loopback connection with a sender thread that writes the stream until the receiving end goes away.
class FrameSource {
public:
    explicit FrameSource(int bodyLength) : m_stream(BuildStream(bodyLength))
    {
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_receiver = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_receiver, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_sender = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        // The receiving (calling) thread on the first processor, the sender on the second, until the source goes.
        std::vector<int> processors;
        if (pthread_getaffinity_np(pthread_self(), sizeof m_callerProcessors, &m_callerProcessors) == 0)
            processors = FirstTwoProcessors(m_callerProcessors);
        const bool placed = processors.size() == 2;
        if (placed)
            RunOn(processors[0]);
        m_placed = placed;
        m_thread = std::thread([this, placed, sender = placed ? processors[1] : 0] {
            if (placed)
                RunOn(sender);
            Send();
        });
    }

    ~FrameSource()
    {
        ::shutdown(m_receiver, SHUT_RDWR);
        ::close(m_receiver);
        m_thread.join();
        ::close(m_sender);
        if (m_placed)
            pthread_setaffinity_np(pthread_self(), sizeof m_callerProcessors, &m_callerProcessors);
    }

    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    int Receiver() const { return m_receiver; }
    bool Ok() const { return m_receiver >= 0 && m_sender >= 0; }

private:
    void Send()
    {
        for (;;) {
            std::size_t sent = 0;
            while (sent < m_stream.size()) {
                ssize_t count = ::send(m_sender, m_stream.data() + sent, m_stream.size() - sent, MSG_NOSIGNAL);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    return;
                sent += static_cast<std::size_t>(count);
            }
        }
    }

    std::vector<char> m_stream;
    cpu_set_t m_callerProcessors{};
    bool m_placed = false;
    int m_receiver = -1;
    int m_sender = -1;
    std::thread m_thread;
};

// The consumer of delivered bytes: reads each of them once, folding them into a word that the benchmark keeps.
std::uint64_t Consume(const char* bytes, std::size_t size)
{
    std::uint64_t fold = 0;
    std::size_t i = 0;
    for (; i + sizeof fold <= size; i += sizeof fold) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        fold ^= word;
    }
    for (; i < size; ++i)
        fold ^= static_cast<unsigned char>(bytes[i]);
    return fold;
}

// The bare loop: all of `size` bytes with recv, nothing else.
bool RecvAll(int s, char* buffer, std::size_t size)
{
    std::size_t have = 0;
    while (have < size) {
        ssize_t count = ::recv(s, buffer + have, size - have, 0);
        if (count <= 0)
            return false;
        have += static_cast<std::size_t>(count);
    }
    return true;
}

// Each side counts its bytes in an integer: a floating-point sum kept across the loop's compiler barrier costs a
// store and a reload per frame, which the framed sides pay per frame and the bulk side per 64 KiB.
void SetMegabytesPerSecond(benchmark::State& state, std::uint64_t bytes, double seconds)
{
    state.counters[bench::FIGURE_COUNTER] = seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Takes frames with the receive that makeReceive(socket) gives, receive(buffer, &body), until the benchmark has
// enough; each frame's body is read where the receive leaves it.
template <class MakeReceive> void ReceiveFrames(benchmark::State& state, MakeReceive makeReceive)
{
    FrameSource source(static_cast<int>(state.range(0)));
    if (!source.Ok()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    auto receive = makeReceive(source.Receiver());
    char buffer[TCP_MSG_BUFFER_SIZE];
    std::uint64_t bytes = 0;
    std::uint64_t fold = 0;
    bench::Stopwatch clock;
    for (auto _ : state) {
        const char* body = nullptr;
        int length = receive(buffer, &body);
        if (length < 0) {
            state.SkipWithError("receive failed");
            break;
        }
        benchmark::DoNotOptimize(body);
        fold ^= Consume(body, static_cast<std::size_t>(length));
        bytes += static_cast<std::uint64_t>(length) + 2;
    }
    benchmark::DoNotOptimize(fold);
    SetMegabytesPerSecond(state, bytes, clock.Seconds());
}

void BM_FramedReceive(benchmark::State& state)
{
    ReceiveFrames(state, [](int s) {
        return [frames = std::make_shared<CFrameReader>(s)](char*, const char** body) {
            return frames->ReceiveInPlace(body);
        };
    });
}

void BM_PlainReceive(benchmark::State& state)
{
    ReceiveFrames(state, [](int s) {
        return [s](char* buffer, const char** body) {
            *body = buffer;
            return rcv_tcp_message_bsd(s, buffer);
        };
    });
}

void BM_BareReceive(benchmark::State& state)
{
    FrameSource source(static_cast<int>(state.range(0)));
    if (!source.Ok()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    char buffer[TCP_MSG_BUFFER_SIZE];
    std::uint64_t bytes = 0;
    std::uint64_t fold = 0;
    bench::Stopwatch clock;
    for (auto _ : state) {
        unsigned char lengthBytes[2];
        if (!RecvAll(source.Receiver(), reinterpret_cast<char*>(lengthBytes), 2)) {
            state.SkipWithError("receive failed");
            break;
        }
        std::size_t length = static_cast<std::size_t>(lengthBytes[0]) << 8 | lengthBytes[1];
        if (!RecvAll(source.Receiver(), buffer, length)) {
            state.SkipWithError("receive failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
        fold ^= Consume(buffer, length);
        bytes += length + 2;
    }
    benchmark::DoNotOptimize(fold);
    SetMegabytesPerSecond(state, bytes, clock.Seconds());
}

void BM_BulkReceive(benchmark::State& state)
{
    FrameSource source(static_cast<int>(state.range(0)));
    if (!source.Ok()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::vector<char> buffer(64 * 1024);
    std::uint64_t bytes = 0;
    std::uint64_t fold = 0;
    bench::Stopwatch clock;
    for (auto _ : state) {
        ssize_t count = ::recv(source.Receiver(), buffer.data(), buffer.size(), 0);
        if (count <= 0) {
            state.SkipWithError("receive failed");
            break;
        }
        fold ^= Consume(buffer.data(), static_cast<std::size_t>(count));
        bytes += static_cast<std::uint64_t>(count);
    }
    benchmark::DoNotOptimize(fold);
    SetMegabytesPerSecond(state, bytes, clock.Seconds());
}

void BodyLengths(benchmark::internal::Benchmark* b)
{
    for (int length : {8, 64, 100, 1000, 5000, 0})
        b->Arg(length);
}

BENCHMARK(BM_FramedReceive)->Apply(BodyLengths)->UseRealTime()->MinTime(0.3)->Repetitions(5);
BENCHMARK(BM_PlainReceive)->Apply(BodyLengths)->UseRealTime()->MinTime(0.3)->Repetitions(5);
BENCHMARK(BM_BareReceive)->Apply(BodyLengths)->UseRealTime()->MinTime(0.3)->Repetitions(5);
BENCHMARK(BM_BulkReceive)->Apply(BodyLengths)->UseRealTime()->MinTime(0.3)->Repetitions(5);

}  // namespace
