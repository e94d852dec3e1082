#pragma once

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

struct SerialPort {
    std::string path;        // "/dev/ttyUSB0"
    std::string description; // "FT232R USB UART"
};
std::vector<SerialPort> parseSerialPorts(std::string_view output);

// The model of the first device found: "Agilent Technologies 34405A 1.0"; empty when none was.
std::string parseScanModel(std::string_view output);

// The serial port a device string names ("uni-t-ut61e-ser:conn=/dev/ttyUSB0"), or empty when it
// names none.
std::string serialPortOf(std::string_view device);

// What keeps sigrok-cli from a serial port, in plain words with the cure; empty when nothing does.
std::string serialPortProblem(std::string_view path, bool exists, bool readableAndWritable);

} // namespace harnvik::meter
