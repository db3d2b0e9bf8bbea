// The log view's cost must grow in step with what it shows: one long message
// (a line without a single blank, as a junk or binary file read as text,
// used to grow with its square; past the view's cap per message it stays
// flat), and many ordinary messages.
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"
#include "platform/log/LogView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A run of letters and digits (a hex dump, an encoded blob) has no place to
// break at all; punctuation gives the line breaker some.
CStringU gHexLine(std::size_t length)
{
    std::string text(length, '0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = "0123456789abcdef"[(i * 7919) % 16];
    return CStringU(text);
}

CStringU gJunkLine(std::size_t length, bool blanks)
{
    std::string text(length, 'x');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('!' + (i * 7919) % 90); // printable, no blank
    if (blanks)
        for (std::size_t i = 9; i < length; i += 10)
            text[i] = ' ';
    return CStringU(text);
}

void gShowOneLongMessage(benchmark::State& state, const CStringU& text)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto log = qlog::TLog::CreateLog(CStringU("bench"));
        auto view = std::make_unique<qlog::TLogView>(log.get());
        view->resize(900, 500);
        view->show();
        log->Add(qlog::TLogMessage("QOR", text, 1, qlog::eLogError, CStringU(), 0, false));
        state.ResumeTiming();
        view->UpdateRightNow(); // lays the message out and paints it
        state.PauseTiming();
        view.reset();
        log.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_LogViewOneLineWithoutBlanks(benchmark::State& state)
{
    gShowOneLongMessage(state, gJunkLine(static_cast<std::size_t>(state.range(0)), false));
}
void BM_LogViewOneLineWithBlanks(benchmark::State& state)
{
    gShowOneLongMessage(state, gJunkLine(static_cast<std::size_t>(state.range(0)), true));
}
void BM_LogViewOneHexLine(benchmark::State& state)
{
    gShowOneLongMessage(state, gHexLine(static_cast<std::size_t>(state.range(0))));
}

BENCHMARK(BM_LogViewOneLineWithoutBlanks)
    ->RangeMultiplier(4)
    ->Range(4 << 10, 1600 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
// The pane's layout of 65,000 characters of letters and digits, without a
// blank, against the same length of words (BM_LogViewOneLineWithBlanks/65000).
BENCHMARK(BM_LogViewOneHexLine)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogViewOneLineWithBlanks)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogViewOneLineWithBlanks)
    ->RangeMultiplier(4)
    ->Range(4 << 10, 1600 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_LogViewManyMessages(benchmark::State& state)
{
    const CStringU text = gJunkLine(200, true);
    for (auto _ : state) {
        state.PauseTiming();
        auto log = qlog::TLog::CreateLog(CStringU("bench"));
        auto view = std::make_unique<qlog::TLogView>(log.get());
        view->resize(900, 500);
        view->show();
        for (int64_t i = 0; i < state.range(0); ++i)
            log->Add(qlog::TLogMessage("QOR", text, 1, qlog::eLogInfo, CStringU(), 0, false));
        state.ResumeTiming();
        view->UpdateRightNow();
        state.PauseTiming();
        view.reset();
        log.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LogViewManyMessages)
    ->RangeMultiplier(4)
    ->Range(250, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    // A benchmark needs no screen: Qt's offscreen platform unless told otherwise.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
