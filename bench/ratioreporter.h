#pragma once

// A console reporter that keeps each benchmark's CPU time per iteration (steadier than wall time on a
// shared machine), so that main can print ratios and goals after the run. A benchmark that counts the whole
// process's CPU time is kept under its name without the "/process_time" the library adds to it.

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            const std::string processTime = "/process_time";
            if (name.ends_with(processTime))
                name.resize(name.size() - processTime.size());
            seconds[name] = run.cpu_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
