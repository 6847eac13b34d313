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
    std::int32_t result = 0;
    Summary.Clear();
    {
        THojinZeiGenka19DataMake loader(sourceFactory_());
        loader.Summary = &Summary;
        result = loader.MakeData(doc);
    }
    if (result != 1) Summary.Clear();
    RaiseForResult(result);
}

void THojinZeiGenkaDataExport::RaiseForResult(std::int32_t result) {
    switch (result) {
        case 3:
            throw EDataExportError("対象の減価償却資産が登録されていません。", 16);
        case 5:
            throw EDataExportError("科目の集計処理に失敗しました。", 1);
        case 6:
            throw EDataExportError("決算書項目で空の印刷名称が存在します。", 2);
        case 16:
            throw EDataExportError("減価償却資産の取得に失敗しました。", 7);
        default:
            return;
    }
}

}  // namespace rendo
