// COskIP text conversions against the raw glibc calls on the same texts.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "osk_ip.h"

namespace {

// Four texts of each kind, so that stepping through them costs a mask, not a
// division that would weigh on both sides of each comparison.
constexpr std::size_t kStep = 3;

// Picked by range(0) outside the timed loops. The lists are function-local statics, built on the
// first call, so the reference stays valid for the rest of the run. Both need at least four
// entries, since the parse loops index them from 0 to kStep.
const std::vector<std::string>& Texts(bool v6) {
    static const std::vector<std::string> v4_texts = {"10.1.2.3", "192.168.100.254", "8.8.8.8",
                                                      "255.255.255.0"};
    static const std::vector<std::string> v6_texts = {"fe80::1", "2001:db8::8:800:200c:417a",
                                                      "::ffff:192.0.2.1", "2002:c000:204::1"};
    return v6 ? v6_texts : v4_texts;
}

void BM_COskIP_Set(benchmark::State& state) {
    const std::vector<std::string>& texts = Texts(state.range(0) != 0);
    COskIP ip;
    std::size_t i = 0;
    for (auto _ : state) {
        // One object takes the texts in turn, so the time is that of Set alone, without building a
        // new COskIP.
        ip.Set(texts[i]);
        benchmark::DoNotOptimize(ip);
        // The index runs 0, 1, 2, 3 and then (3 + 1) & 3 = 0.
        i = (i + 1) & kStep;
    }
}
BENCHMARK(BM_COskIP_Set)->ArgName("v6")->Arg(0)->Arg(1);

void BM_inet_pton(benchmark::State& state) {
    const bool v6 = state.range(0) != 0;
    const std::vector<std::string>& texts = Texts(v6);
    // Sixteen bytes hold an IPv6 address; for AF_INET inet_pton writes just the first four.
    unsigned char buf[16];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(inet_pton(v6 ? AF_INET6 : AF_INET, texts[i].c_str(), buf));
        benchmark::DoNotOptimize(buf);
        i = (i + 1) & kStep;
    }
}
BENCHMARK(BM_inet_pton)->ArgName("v6")->Arg(0)->Arg(1);

// Parses the texts before timing starts, so the two COskIP print benchmarks measure formatting
// only. The order of Texts is kept, so index i means the same address here and in BM_inet_ntop.
std::vector<COskIP> Values(bool v6) {
    std::vector<COskIP> values;
    for (const std::string& text : Texts(v6)) {
        values.emplace_back(text);
    }
    return values;
}

// The compressed text is what inet_ntop prints; for IPv4 both are the dotted text.
void BM_COskIP_ToPackString(benchmark::State& state) {
    const std::vector<COskIP> values = Values(state.range(0) != 0);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values[i].ToPackString());
        i = (i + 1) & kStep;
    }
}
BENCHMARK(BM_COskIP_ToPackString)->ArgName("v6")->Arg(0)->Arg(1);

void BM_COskIP_ToString(benchmark::State& state) {
    const std::vector<COskIP> values = Values(state.range(0) != 0);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values[i].ToString());
        i = (i + 1) & kStep;
    }
}
BENCHMARK(BM_COskIP_ToString)->ArgName("v6")->Arg(0)->Arg(1);

void BM_inet_ntop(benchmark::State& state) {
    const bool v6 = state.range(0) != 0;
    std::vector<std::vector<unsigned char>> bytes;
    for (const std::string& text : Texts(v6)) {
        std::vector<unsigned char> b(16);
        inet_pton(v6 ? AF_INET6 : AF_INET, text.c_str(), b.data());
        bytes.push_back(b);
    }
    // Room for the longest IPv6 text with its terminating null, hence for IPv4 too. inet_ntop
    // writes here, so the raw side builds no string object.
    char buf[INET6_ADDRSTRLEN];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            inet_ntop(v6 ? AF_INET6 : AF_INET, bytes[i].data(), buf, sizeof buf));
        benchmark::DoNotOptimize(buf);
        i = (i + 1) & kStep;
    }
}
BENCHMARK(BM_inet_ntop)->ArgName("v6")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
