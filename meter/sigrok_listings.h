#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harnvik::meter {

// What sigrok-cli prints when asked what it knows: its drivers (-L), the ports it can see
// (--list-serial) and the devices a scan found (--scan).
struct Driver {
    std::string name;        // "uni-t-ut61e-ser"
    std::string description; // "UNI-T UT61E (UT-D02 cable)"
};
std::vector<Driver> parseDriverList(std::string_view output);

// Whether sigrok's driver of that name drives multimeters, rather than logic analysers, power
// supplies and the like.
bool isMultimeterDriver(std::string_view name);

struct SerialPort {
    std::string path;        // "/dev/ttyUSB0"
    std::string description; // "FT232R USB UART"
};
std::vector<SerialPort> parseSerialPorts(std::string_view output);

// A listing read as it arrives and kept within a bound: a sigrok-cli gone wrong may print without
// end. What lies beyond the bound is left out in whole lines.
class BoundedListing {
public:
    static constexpr std::size_t maxBytes = std::size_t{1} << 20;
    static constexpr std::size_t maxLines = 10000;

    // Keeps the chunk, or what of it fits; false once the bound is reached and nothing more is kept.
    bool append(std::string_view chunk);
    const std::string& text() const { return text_; }
    bool cut() const { return cut_; }

private:
    std::string text_;
    std::size_t lines_ = 0; // complete lines in text_
    bool cut_ = false;
};

// The model of the first device found: "Agilent Technologies 34405A 1.0"; empty when none was.
std::string parseScanModel(std::string_view output);

// The serial port a device string names ("uni-t-ut61e-ser:conn=/dev/ttyUSB0"), or empty when it
// names none.
std::string serialPortOf(std::string_view device);

// What keeps sigrok-cli from a serial port, in plain words with the cure; empty when nothing does.
std::string serialPortProblem(std::string_view path, bool exists, bool readableAndWritable);

} // namespace harnvik::meter
