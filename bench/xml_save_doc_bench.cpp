// The intermediate-file writer alone: 100,000 rows of 65 cells (the depreciation export's widest
// schedule), built and saved, with the process's peak memory.
//
//   xml_save_doc_bench    (one run per process, so that peak_rss_mib is this document's)

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/xml_save_doc.h"

namespace rendo {
namespace {

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_BuildAndSave(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int cells = static_cast<int>(state.range(1));
    std::vector<std::string> names;
    for (int c = 0; c < cells; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "TEIGAKU_MEISAI_19_%04d", c * 100);
        names.emplace_back(name);
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("rendo-xml-bench-" + std::to_string(::getpid()) + ".xml");
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        TXmlSaveDoc doc;
        doc.CreateRootNode("REPORT");
        const TXmlNode form = doc.AddNode(doc.AddNode(nullptr, "DATA"), "TEIGAKU_MEISAI_19");
        for (int i = 0; i < rows; ++i) {
            const TXmlNode row = doc.AddNode(form, "TEIGAKU_MEISAI_19_ROW", std::to_string(i + 1), "line");
            for (int c = 0; c < cells; ++c) {
                // A name, amounts, and some empty cells, as a schedule row has them.
                const std::string value = c == 1       ? "資産" + std::to_string(i) + "号機械装置一式"
                                          : c % 7 == 0 ? std::string()
                                                       : std::to_string(1000L * i + c);
                doc.AddTextNode(row, names[static_cast<std::size_t>(c)], "", "", value);
            }
        }
        doc.SaveToFile(file.string());
        bytes = std::filesystem::file_size(file);
    }
    std::filesystem::remove(file);
    state.counters["file_mib"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

BENCHMARK(BM_BuildAndSave)->Args({100000, 65})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace rendo

BENCHMARK_MAIN();
