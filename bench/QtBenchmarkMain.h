#pragma once

// The main function of a benchmark whose code needs a Qt application object:
// event loops, sockets, timers and processes under measurement.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

inline int runQtBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
