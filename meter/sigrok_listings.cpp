/*
 * Reads the text of listings and scans. The indented block under a heading gives drivers or serial
 * ports, each as a first word and its description. The line after the scan heading gives a
 * device's model. A device string's conn= part gives a serial port, which serialPortProblem turns
 * into a message for the technician. BoundedListing gathers output as it arrives in chunks,
 * keeping whole lines only up to a line bound and a byte bound. isMultimeterDriver checks a driver
 * name against a fixed table.
 */
#include "meter/sigrok_listings.h"

#include "meter/blanks.h"

#include <algorithm>
#include <array>
#include <utility>

namespace harnvik::meter {

namespace {

// Calls onLine for each line of the indented block that follows the heading line.
template <typename OnLine>
void forEachIndentedLine(std::string_view output, std::string_view heading, OnLine onLine) {
    // Only the first block is read. Lines before the heading are skipped, and the first empty or
    // unindented line after it ends the walk. Without the heading, onLine is never called.
    bool inBlock = false;
    while (!output.empty()) {
        // A last line with no newline runs to the end of the output and empties it, which ends the
        // loop.
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        // Output with CRLF ends leaves a '\r' that would otherwise stay in the description.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const bool indented = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (inBlock && !indented)
            return;
        // The heading is matched as a prefix, so "Available serial" takes any heading line that
        // begins with those words.
        if (inBlock)
            onLine(line);
        else if (line.starts_with(heading))
            inBlock = true;
    }
}

// The first word of a line and the rest, both trimmed.
std::pair<std::string, std::string> splitFirstWord(std::string_view line) {
    // For example, "  /dev/ttyUSB0   USB serial " gives "/dev/ttyUSB0" and "USB serial". A blank
    // line gives two empty strings, which the parsers skip.
    line = trimmed(line);
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    return {std::string(line.substr(0, end)), std::string(trimmed(line.substr(end)))};
}

// The drivers whose devices libsigrok declares multimeters (SR_CONF_MULTIMETER), by the folder of
// libsigrok's src/hardware/ that holds each: those of Debian 12's libsigrok 0.5.2 and of later
// releases. Left out: the UNI-T UT372 and the Testo instruments, which measure no voltage.
struct MultimeterDriver {
    std::string_view name;
    std::string_view sigrokSource;
};
// Names are matched exactly, case included, so "tekpower-tp4000ZC" must keep its capitals. A name
// ending in -ser and the same name without it are separate entries, under different folders.
constexpr std::array<MultimeterDriver, 108> multimeterDrivers{{
    {"agilent-dmm", "agilent-dmm"},
    {"brymen-bm857", "brymen-dmm"},
    {"fluke-45", "fluke-45"},
    {"fluke-dmm", "fluke-dmm"},
    {"gmc-mh-1x-2x-rs232", "gmc-mh-1x-2x"},
    {"gmc-mh-2x-bd232", "gmc-mh-1x-2x"},
    {"hp-3457a", "hp-3457a"},
    {"hp-3478a", "hp-3478a"},
    {"mooshimeter-dmm", "mooshimeter-dmm"},
    {"norma-dmm", "norma-dmm"},
    {"siemens-b102x", "norma-dmm"},
    {"scpi-dmm", "scpi-dmm"},
    {"bbcgm-2010", "serial-dmm"},
    {"brymen-bm25x", "serial-dmm"},
    {"brymen-bm52x", "serial-dmm"},
    {"brymen-bm82x", "serial-dmm"},
    {"brymen-bm85x", "serial-dmm"},
    {"brymen-bm86x", "serial-dmm"},
    {"digitech-qm1578", "serial-dmm"},
    {"digitek-dt4000zc", "serial-dmm"},
    {"eevblog-121gw", "serial-dmm"},
    {"gwinstek-gdm-397", "serial-dmm"},
    {"iso-tech-idm103n", "serial-dmm"},
    {"mastech-mas345", "serial-dmm"},
    {"mastech-ms2115b", "serial-dmm"},
    {"mastech-ms8250b", "serial-dmm"},
    {"mastech-ms8250d", "serial-dmm"},
    {"meterman-38xr", "serial-dmm"},
    {"metex-m3640d", "serial-dmm"},
    {"metex-m3860m", "serial-dmm"},
    {"metex-m4650cr", "serial-dmm"},
    {"metex-me21", "serial-dmm"},
    {"metex-me31", "serial-dmm"},
    {"metrix-mx56c", "serial-dmm"},
    {"pce-pce-dm32", "serial-dmm"},
    {"peaktech-2025", "serial-dmm"},
    {"peaktech-3330", "serial-dmm"},
    {"peaktech-3410", "serial-dmm"},
    {"peaktech-3415", "serial-dmm"},
    {"peaktech-4370", "serial-dmm"},
    {"peaktech-4390a", "serial-dmm"},
    {"radioshack-22-168", "serial-dmm"},
    {"radioshack-22-805", "serial-dmm"},
    {"radioshack-22-812", "serial-dmm"},
    {"sparkfun-70c", "serial-dmm"},
    {"tecpel-dmm-8061-ser", "serial-dmm"},
    {"tekpower-tp4000ZC", "serial-dmm"},
    {"tenma-72-7730-ser", "serial-dmm"},
    {"tenma-72-7732-ser", "serial-dmm"},
    {"tenma-72-7745-ser", "serial-dmm"},
    {"tenma-72-7750-ser", "serial-dmm"},
    {"tenma-72-9380a-ser", "serial-dmm"},
    {"uni-t-ut60a-ser", "serial-dmm"},
    {"uni-t-ut60e-ser", "serial-dmm"},
    {"uni-t-ut60g-ser", "serial-dmm"},
    {"uni-t-ut61b-ser", "serial-dmm"},
    {"uni-t-ut61c-ser", "serial-dmm"},
    {"uni-t-ut61d-ser", "serial-dmm"},
    {"uni-t-ut61e-ser", "serial-dmm"},
    {"uni-t-ut71a-ser", "serial-dmm"},
    {"uni-t-ut71b-ser", "serial-dmm"},
    {"uni-t-ut71c-ser", "serial-dmm"},
    {"uni-t-ut71d-ser", "serial-dmm"},
    {"uni-t-ut71e-ser", "serial-dmm"},
    {"uni-t-ut804-ser", "serial-dmm"},
    {"va-va18b", "serial-dmm"},
    {"va-va40b", "serial-dmm"},
    {"velleman-dvm4100", "serial-dmm"},
    {"victor-dmm", "serial-dmm"},
    {"voltcraft-m3650cr", "serial-dmm"},
    {"voltcraft-m3650d", "serial-dmm"},
    {"voltcraft-m4650cr", "serial-dmm"},
    {"voltcraft-me42", "serial-dmm"},
    {"voltcraft-vc820-ser", "serial-dmm"},
    {"voltcraft-vc830-ser", "serial-dmm"},
    {"voltcraft-vc840-ser", "serial-dmm"},
    {"voltcraft-vc870-ser", "serial-dmm"},
    {"voltcraft-vc920-ser", "serial-dmm"},
    {"voltcraft-vc940-ser", "serial-dmm"},
    {"voltcraft-vc96", "serial-dmm"},
    {"voltcraft-vc960-ser", "serial-dmm"},
    {"tecpel-dmm-8061", "uni-t-dmm"},
    {"tenma-72-7730", "uni-t-dmm"},
    {"tenma-72-7732", "uni-t-dmm"},
    {"tenma-72-7745", "uni-t-dmm"},
    {"tenma-72-7750", "uni-t-dmm"},
    {"tenma-72-9380a", "uni-t-dmm"},
    {"uni-t-ut60a", "uni-t-dmm"},
    {"uni-t-ut60e", "uni-t-dmm"},
    {"uni-t-ut60g", "uni-t-dmm"},
    {"uni-t-ut61b", "uni-t-dmm"},
    {"uni-t-ut61c", "uni-t-dmm"},
    {"uni-t-ut61d", "uni-t-dmm"},
    {"uni-t-ut61e", "uni-t-dmm"},
    {"uni-t-ut71a", "uni-t-dmm"},
    {"uni-t-ut71b", "uni-t-dmm"},
    {"uni-t-ut71c", "uni-t-dmm"},
    {"uni-t-ut71d", "uni-t-dmm"},
    {"uni-t-ut71e", "uni-t-dmm"},
    {"uni-t-ut804", "uni-t-dmm"},
    {"voltcraft-vc820", "uni-t-dmm"},
    {"voltcraft-vc830", "uni-t-dmm"},
    {"voltcraft-vc840", "uni-t-dmm"},
    {"voltcraft-vc870", "uni-t-dmm"},
    {"voltcraft-vc920", "uni-t-dmm"},
    {"voltcraft-vc940", "uni-t-dmm"},
    {"voltcraft-vc960", "uni-t-dmm"},
    {"uni-t-ut181a", "uni-t-ut181a"},
}};
static_assert(multimeterDrivers.size() == 108);

} // namespace

// A linear search over the table. A name absent from it, or differing in case, is not a
// multimeter.
bool isMultimeterDriver(std::string_view name) {
    return std::ranges::find(multimeterDrivers, name, &MultimeterDriver::name) != multimeterDrivers.end();
}

// Keeps whole lines of each chunk while both bounds hold. A line is counted when its newline
// arrives, so a line split across chunks counts once. Once a line would break either bound, cut_
// stays set and later chunks add nothing. Were maxBytes 10 with "abc\n" kept, the chunk
// "defgh\nij\n" keeps "defgh\n" (4 + 6 = 10) and cuts at "ij\n" (4 + 9 = 13).
bool BoundedListing::append(std::string_view chunk) {
    std::size_t kept = 0;
    while (!cut_ && kept < chunk.size()) {
        const std::size_t newline = chunk.find('\n', kept);
        const std::size_t lineEnd = newline == std::string_view::npos ? chunk.size() : newline + 1;
        // lineEnd is measured from the chunk's start, so text_.size() + lineEnd is the size text_
        // would have with this line kept. Reaching maxLines cuts even an unterminated tail.
        if (lines_ == maxLines || text_.size() + lineEnd > maxBytes)
            cut_ = true;
        else if (newline != std::string_view::npos)
            ++lines_;
        // An unterminated tail is kept but not counted. When kept reaches the chunk's size, the
        // loop ends.
        if (!cut_)
            kept = lineEnd;
    }
    text_.append(chunk.substr(0, kept));
    if (cut_) { // a line begun before the bound is left out too
        // A line begun in an earlier chunk and left unterminated is dropped too, back to the last
        // newline. With no newline at all, the text empties.
        const std::size_t lastEnd = text_.rfind('\n');
        text_.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    return !cut_;
}

// Each indented line's first word is a driver name and the rest is its description. Lines with no
// word are skipped.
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
    // The same walk as for the drivers, with the first word as the port's path.
    forEachIndentedLine(output, "Available serial", [&](std::string_view line) {
        auto [path, description] = splitFirstWord(line);
        if (!path.empty())
            ports.push_back({std::move(path), std::move(description)});
    });
    return ports;
}

std::string parseScanModel(std::string_view output) {
    // Only the first line after the heading is read, so a scan that finds several devices gives
    // the first one's model. For example, "drv:conn=/dev/ttyUSB0 - Maker DM1 [S/N: 7]" gives
    // "Maker DM1".
    const std::size_t heading = output.find("The following devices were found:\n");
    if (heading == std::string_view::npos)
        return {};
    // This finds the heading's own newline, so the +1 stays within the output. A heading at the
    // very end gives an empty line, and so an empty model.
    std::string_view line = output.substr(output.find('\n', heading) + 1);
    line = line.substr(0, line.find('\n'));
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos)
        return {};
    line.remove_prefix(dash + 3);
    // Each marker cuts what the one before it left, so the text ends before whichever of the two
    // comes first.
    for (const std::string_view end : {" [S/N", " with "}) {
        const std::size_t at = line.find(end);
        if (at != std::string_view::npos)
            line = line.substr(0, at);
    }
    return std::string(trimmed(line));
}

std::string serialPortOf(std::string_view device) {
    // From "drv:conn=/dev/ttyUSB0:opt=1" the port is "/dev/ttyUSB0". A conn value that is not a
    // path, or no conn at all, gives an empty string, for which serialPortProblem reports nothing.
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
    // Existence is checked before permission, so a missing port is never reported as a permission
    // problem.
    if (!exists)
        return port + " does not exist: is the meter plugged in and switched on?";
    if (!readableAndWritable)
        return "No permission to open " + port +
               ": add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in "
               "again.";
    return {};
}

} // namespace harnvik::meter
