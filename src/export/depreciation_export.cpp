/*
 * Runs the depreciation loader once per export and turns its result into the wizard's outcome.
 * WriteData clears Summary, gives the loader a pointer to it along with KeepGoing, and keeps the
 * forms only when the result is Written. RaiseForResult then throws EDataExportError for every
 * other result.
 */
#include "export/depreciation_export.h"

#include "export/data_export_error.h"

namespace rendo {

THojinZeiGenkaDataExport::THojinZeiGenkaDataExport(const TExportEnvironment& env, std::int32_t startValue,
                                                   std::string exportFileName, AppContext& ctx)
    : THojinZeiGenkaDataExport(env, startValue, std::move(exportFileName),
                               [&ctx] { return DepreciationSourceOf(ctx); }) {}

THojinZeiGenkaDataExport::THojinZeiGenkaDataExport(const TExportEnvironment& env, std::int32_t startValue,
                                                   std::string exportFileName,
                                                   std::function<DepreciationSource()> sourceFactory)
    : TComDataExport(env, startValue, std::move(exportFileName)), sourceFactory_(std::move(sourceFactory)) {}

void THojinZeiGenkaDataExport::WriteData(TXmlSaveDoc& doc) {
    LoaderResult result = LoaderResult::NoAsset;
    Summary.Clear();
    {
        // The loader lives in its own block, so it is destroyed before the result is acted on.
        THojinZeiGenka19DataMake loader(sourceFactory_());
        loader.Summary = &Summary;
        loader.KeepGoing = KeepGoing;
        try {
            result = loader.MakeData(doc);
        } catch (const EExportStopped&) {
            Summary.Clear();
            throw;
        }
    }
    if (result != LoaderResult::Written) Summary.Clear();
    RaiseForResult(result);
}

void THojinZeiGenkaDataExport::RaiseForResult(LoaderResult result) {
    switch (result) {
        case LoaderResult::NoAsset:
            // NoAsset maps to code 16, which IsInformation reports as information rather than as a
            // failure.
            throw EDataExportError("対象の減価償却資産が登録されていません。", ExportErrorCode::NoAsset);
        case LoaderResult::SummaryFailed:
            throw EDataExportError("科目の集計処理に失敗しました。", ExportErrorCode::SummaryFailed);
        case LoaderResult::EmptyPrintName:
            throw EDataExportError("決算書項目で空の印刷名称が存在します。", ExportErrorCode::EmptyPrintName);
        case LoaderResult::Failed:
            throw EDataExportError("減価償却資産の取得に失敗しました。", ExportErrorCode::AssetReadFailed);
        case LoaderResult::Written:
            return;
    }
}

}  // namespace rendo
