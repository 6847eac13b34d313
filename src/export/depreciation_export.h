#pragma once
// The exporter of the consolidated-tax depreciation schedules: DATA comes from one run of the
// depreciation loader, whose result decides how the wizard words the outcome.

#include <functional>

#include "export/com_data_export.h"
#include "export/depreciation_loader.h"
#include "export/schedule_summary.h"

namespace rendo {

struct AppContext;

class THojinZeiGenkaDataExport : public TComDataExport {
public:
    // Reads through the context's data module, company information and era table.
    THojinZeiGenkaDataExport(const TExportEnvironment& env, std::int32_t startValue, std::string exportFileName,
                             AppContext& ctx);
    // Reads from whatever the factory returns at each export (tests, tools).
    THojinZeiGenkaDataExport(const TExportEnvironment& env, std::int32_t startValue, std::string exportFileName,
                             std::function<DepreciationSource()> sourceFactory);

    // Runs one loader; raises EDataExportError unless it wrote data.
    void WriteData(TXmlSaveDoc& doc) override;

    // The loader's result as the wizard sees it: Written returns, every other result raises.
    static void RaiseForResult(LoaderResult result);

    // The forms of the last WriteData, as written.
    TScheduleSummary Summary;

private:
    std::function<DepreciationSource()> sourceFactory_;
};

}  // namespace rendo
