#include "meter/sigrok_listings.h"

#include "meter/blanks.h"

#include <utility>

namespace harnvik::meter {

namespace {

// Calls onLine for each line of the indented block that follows the heading line.
template <typename OnLine>
void forEachIndentedLine(std::string_view output, std::string_view heading, OnLine onLine) {
    bool inBlock = false;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const bool indented = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (inBlock && !indented)
            return;
        if (inBlock)
            onLine(line);
        else if (line.starts_with(heading))
            inBlock = true;
    }
}

// The first word of a line and the rest, both trimmed.
std::pair<std::string, std::string> splitFirstWord(std::string_view line) {
    line = trimmed(line);
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    return {std::string(line.substr(0, end)), std::string(trimmed(line.substr(end)))};
}

} // namespace

bool BoundedListing::append(std::string_view chunk) {
    std::size_t kept = 0;
    while (!cut_ && kept < chunk.size()) {
        const std::size_t newline = chunk.find('\n', kept);
        const std::size_t lineEnd = newline == std::string_view::npos ? chunk.size() : newline + 1;
        if (lines_ == maxLines || text_.size() + lineEnd > maxBytes)
            cut_ = true;
        else if (newline != std::string_view::npos)
            ++lines_;
        if (!cut_)
            kept = lineEnd;
    }
    text_.append(chunk.substr(0, kept));
    if (cut_) { // a line begun before the bound is left out too
        const std::size_t lastEnd = text_.rfind('\n');
        text_.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    return !cut_;
}

std::vector<Driver> parseDriverList(std::string_view output) {
    std::vector<Driver> drivers;
    forEachIndentedLine(output, "Supported hardware drivers:", [&](std::string_view line) {
        auto [name, description] = splitFirstWord(line);
        if (!name.empty())
            drivers.push_back({std::move(name), std::move(description)});
    });
    return drivers;
}

std::vector<SerialPort> parseSerialPorts(std::string_view output) {
    std::vector<SerialPort> ports;
    forEachIndentedLine(output, "Available serial", [&](std::string_view line) {
        auto [path, description] = splitFirstWord(line);
        if (!path.empty())
            ports.push_back({std::move(path), std::move(description)});
    });
    return ports;
}

std::string parseScanModel(std::string_view output) {
    const std::size_t heading = output.find("The following devices were found:\n");
    if (heading == std::string_view::npos)
        return {};
    std::string_view line = output.substr(output.find('\n', heading) + 1);
    line = line.substr(0, line.find('\n'));
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos)
        return {};
    line.remove_prefix(dash + 3);
    for (const std::string_view end : {" [S/N", " with "}) {
        const std::size_t at = line.find(end);
        if (at != std::string_view::npos)
            line = line.substr(0, at);
    }
    return std::string(trimmed(line));
}

std::string serialPortOf(std::string_view device) {
    constexpr std::string_view key = ":conn=";
    const std::size_t at = device.find(key);
    if (at == std::string_view::npos)
        return {};
    std::string_view conn = device.substr(at + key.size());
    conn = conn.substr(0, conn.find(':'));
    if (!conn.starts_with('/'))
        return {};
    return std::string(conn);
}

std::string serialPortProblem(std::string_view path, bool exists, bool readableAndWritable) {
    if (path.empty())
        return {};
    const std::string port(path);
    if (!exists)
        return port + " does not exist: is the meter plugged in and switched on?";
    if (!readableAndWritable)
        return "No permission to open " + port +
               ": add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in "
               "again.";
    return {};
}

} // namespace harnvik::meter
