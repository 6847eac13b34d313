#pragma once
// The error through which exporters and loaders report a failed or empty export to the wizard.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rendo {

class EDataExportError : public std::runtime_error {
public:
    EDataExportError(const std::string& message, std::int32_t errorCode, std::string detail = {})
        : std::runtime_error(message), ErrorCode(errorCode), Detail(std::move(detail)) {}

    // Codes 16 and 6 end the run as "cancelled with information"; every other code is a failure.
    bool IsInformation() const { return ErrorCode == 16 || ErrorCode == 6; }

    std::int32_t ErrorCode;
    std::string Detail;  // second line of the report; may be empty
};

}  // namespace rendo
