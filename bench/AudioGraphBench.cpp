// Drawing a 60-second recording at 8000 samples per second (480,000 points) into the line graph, against a bare
// QPainter polyline of the same points on an image of the same size.
//   BM_AudioGraphDraw:        one CLineGraph, as a window holds it: SetupGraph (copies the points) and DrawHome over
//   800 x 400 pixels, the
//                             frame, grid, labels, titles and the trace recorded into the graph's picture.
//   BM_BareQPainterPolyline:  the points mapped to pixels the same way and drawn with one drawPolyline on a white
//                             800 x 400 image.
// The figure is the milliseconds of one draw.
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "audio/LineGraph.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <cmath>
#include <vector>

namespace {

constexpr int kSamples = 60 * 8000;
constexpr int kWidth = 800;
constexpr int kHeight = 400;

const std::vector<GraphPoint>& Recording()
{
    static const std::vector<GraphPoint> points = [] {
        std::vector<GraphPoint> made(kSamples);
        for (int i = 0; i < kSamples; ++i)
            made[static_cast<size_t>(i)] = {(i + 1) / 8000.0, 12000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.7)};
        return made;
    }();
    return points;
}

void BM_AudioGraphDraw(benchmark::State& state)
{
    bench::Application();
    const auto& points = Recording();
    double total = 0;
    // The graph is a member of its window: each recording sets it up again.
    CLineGraph graph;
    for (auto _ : state) {
        SeriesDesc series{kSamples, "Audio", RGB(50, 50, 150), points.data()};
        bench::Stopwatch clock;
        graph.SetupGraph(1, 1, "", "Sec", "", points.front().x, points.back().x, -32768, 32768, &series);
        BOOL drawn = graph.DrawHome(0, 0, kWidth, kHeight);
        total += clock.Seconds();
        benchmark::DoNotOptimize(drawn);
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareQPainterPolyline(benchmark::State& state)
{
    bench::Application();
    const auto& points = Recording();
    double total = 0;
    for (auto _ : state) {
        bench::Stopwatch clock;
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The plot area of the graph: 30, 43 .. 777, 377.
        double xScale = (777 - 30) / (points.back().x - points.front().x);
        double yScale = (377 - 43) / 65536.0;
        std::vector<QPoint> pixels(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            pixels[i] = QPoint(static_cast<int>(30 + xScale * (points[i].x - points.front().x)),
                               static_cast<int>(43 + yScale * (32768 - points[i].y)));
        QPainter painter(&image);
        painter.setPen(QColor(150, 50, 50));
        painter.drawPolyline(pixels.data(), static_cast<int>(pixels.size()));
        painter.end();
        total += clock.Seconds();
        benchmark::DoNotOptimize(image.constBits());
    }
    bench::SetMillisecondsFigure(state, total);
}

}  // namespace

BENCHMARK(BM_AudioGraphDraw)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareQPainterPolyline)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
