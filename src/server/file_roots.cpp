#include "server/file_roots.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text_trim.h"

namespace rendo::server {

std::vector<std::string> ParseFileRoots(std::string_view text) {
    std::vector<std::string> roots;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line, Padding::WhiteSpace);
        // A relative root would depend on the server's working folder.
        if (line.empty() || line.front() != '/') continue;
        roots.emplace_back(line);
    }
    return roots;
}

std::vector<std::string> ReadFileRoots(const std::string& configPath) {
    std::ifstream in(configPath, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> roots;
    for (const std::string& root : ParseFileRoots(text.str())) {
        char* real = realpath(root.c_str(), nullptr);
        if (real == nullptr) continue;
        roots.emplace_back(real);
        std::free(real);
    }
    return roots;
}

}  // namespace rendo::server
