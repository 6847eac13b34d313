#pragma once
// The error through which exporters and loaders report a failed or empty export to the wizard.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rendo {

// Codes of EDataExportError; the numbers are the ones callers of the exporters know.
enum class ExportErrorCode : std::int32_t {
    SummaryFailed = 1,      // the accounts could not be totalled
    EmptyPrintName = 2,     // a statement item without a print name
    NoAcquisitionDate = 4,  // an asset without a usable acquisition date (none, or before every era)
    OtherInformation = 6,   // reported as information; raised by no exporter here
    AssetReadFailed = 7,    // the loader failed
    NoAsset = 16,           // nothing to export
    UnknownPrefix = 256,    // a business prefix the exporter does not know
};

class EDataExportError : public std::runtime_error {
public:
    EDataExportError(const std::string& message, ExportErrorCode errorCode, std::string detail = {})
        : std::runtime_error(message), ErrorCode(errorCode), Detail(std::move(detail)) {}

    // These two end the run as "cancelled with information"; every other code is a failure.
    bool IsInformation() const {
        return ErrorCode == ExportErrorCode::NoAsset || ErrorCode == ExportErrorCode::OtherInformation;
    }

    ExportErrorCode ErrorCode;
    std::string Detail;  // second line of the report; may be empty
};

// The operator stopped the export while the data was written; nothing is reported.
class EExportStopped : public std::runtime_error {
public:
    EExportStopped() : std::runtime_error("stopped") {}
};

}  // namespace rendo
