#pragma once
// Text and folder routines used across the library. Texts are UTF-8; widths are counted in
// CP932 bytes, keeping double-byte characters whole.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "acc/records/acc_result.h"
#include "platform/date_time.h"
#include "platform/user_interface.h"

namespace rendo {

// Zero timestamp: "". Kind 2 "yy/mm/dd", kind 4 "yyyy/mm/dd", others "yyyy/mm/dd hh:nn".
std::string DateText(int kind, const Timestamp& t);
// Trims blanks and control characters at both ends, then full-width spaces and the blanks
// they uncover, repeatedly.
std::string TrimWide(std::string_view text);
// Removes every half-width and full-width space.
std::string RemoveSpaces(std::string_view text);
// n spaces for n up to 510; "" above.
std::string Spaces(int n);
// The last n CP932 bytes of the text, left-filled with spaces when shorter. A double-byte
// character cut in half by the left edge becomes a space.
std::string RightCell(std::string_view text, int n);
// Cuts the text at the first "//", splits it at every separator into pieces and returns the
// number of separators used. At most capacity pieces: the last one keeps the rest.
// An empty text returns 0 and leaves pieces empty.
int SplitFields(std::string_view text, std::string_view separator, std::vector<std::string>& pieces,
                std::size_t capacity = 256);

// False for an empty path, the system directory (any letter case), and roots ("/", "C:", "C:\").
bool IsChangeableFolder(std::string_view path, std::string_view systemDir);
// Operation 3 deletes the folder with its content; 4 renames it to newPath. Others: false. A
// refusal comes back with its box; the system's error only when showErrors.
AccStatus FolderOperation(std::string_view systemDir, const std::string& path, int operation, bool allowUndo,
                          bool showErrors, const std::string& newPath = {});
// Operation 1 moves, 2 copies the folder with its content; a refusal or error comes back with its box.
AccStatus CopyMoveFolder(std::string_view systemDir, const std::string& from, const std::string& to, int operation);
// Each comma-separated piece on its own line, in a box of the given kind with an OK button.
MessageRequest LinesMessage(std::string_view text, MessageKind kind);

}  // namespace rendo
