// Preloaded into sigrok-cli alone (see sigrok_on_pty.sh), so that libserialport takes a pseudo-terminal's
// slave for a serial port, as it takes a USB cable: a pty has no entry under /sys/class/tty, no modem
// lines, and keeps 8 bits without parity whatever it is asked. Calls on anything but a pty slave go
// straight through.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace {

// Unix 98 pty slaves, /dev/pts/N.
constexpr unsigned firstPtySlaveMajor = 136;
// The range is inclusive at both ends.
constexpr unsigned lastPtySlaveMajor = 143;
// The prefix length used below is sizeof minus one, leaving out the terminating null.
constexpr char sysfsTtyPrefix[] = "/sys/class/tty/pts/";

// Only character devices with a major number in the slave range count.
bool isPtySlave(const struct stat& status) {
    return S_ISCHR(status.st_mode) && major(status.st_rdev) >= firstPtySlaveMajor &&
           major(status.st_rdev) <= lastPtySlaveMajor;
}

// False when fstat fails or the descriptor is not a pty slave; the device is written only on
// success.
bool ptySlaveDevice(int fd, dev_t* device) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !isPtySlave(status))
        return false;
    *device = status.st_rdev;
    return true;
}

// "/sys/class/tty/pts/3" when /dev/pts/3 is a pty slave: N, else -1.
int ptyOfSysfsPath(const char* path) {
    if (path == nullptr || std::strncmp(path, sysfsTtyPrefix, sizeof sysfsTtyPrefix - 1) != 0)
        return -1;
    const char* digits = path + sizeof sysfsTtyPrefix - 1;
    // At least one digit must follow the prefix.
    if (*digits < '0' || *digits > '9')
        return -1;
    int number = 0;
    // Stopping once the number reaches a million keeps it from overflowing; the digits left over
    // then fail the end check below.
    for (; *digits >= '0' && *digits <= '9' && number < 1000000; ++digits)
        number = number * 10 + (*digits - '0');
    if (*digits != '\0')
        return -1;
    // The path counts only if /dev/pts/N exists and is a pty slave; otherwise the real call
    // answers it.
    char device[32];
    std::snprintf(device, sizeof device, "/dev/pts/%d", number);
    struct stat status {};
    return stat(device, &status) == 0 && isPtySlave(status) ? number : -1;
}

// What each pty slave of this process was set to: the terminal settings as asked, and the modem
// lines. Few ports are ever open at once.
struct PortState {
    dev_t device;
    bool hasSettings;
    struct termios settings;
    int modemLines;
};
// Entries are never removed, so each pty slave keeps its slot for the life of the process.
constexpr int maxPorts = 16;
PortState ports[maxPorts];
int portCount = 0;
pthread_mutex_t portsLock = PTHREAD_MUTEX_INITIALIZER;

// Finds the port or adds it, returning nullptr only when the table is full; callers hold portsLock
// around it.
PortState* portOf(dev_t device) {
    for (int i = 0; i < portCount; ++i)
        if (ports[i].device == device)
            return &ports[i];
    if (portCount == maxPorts)
        return nullptr;
    PortState& port = ports[portCount++];
    // A new port starts with every modem line set and no recorded settings.
    port = PortState{device, false, {}, TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CD};
    return &port;
}

template <typename Function> Function real(const char* name) {
    // RTLD_NEXT finds the next definition after this library, so each wrapper reaches the libc
    // call it replaces.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Everything is zeroed except a symlink mode and one link, so a caller sees only that the path is
// a link.
void describeAsLink(struct stat* status) {
    std::memset(status, 0, sizeof *status);
    status->st_mode = S_IFLNK | 0777;
    status->st_nlink = 1;
}

// Like readlink, the result is not null-terminated and is cut to size: pty 3 gives 30 characters,
// so a 16-byte buffer receives 16.
ssize_t linkOf(int pty, char* buffer, size_t size) {
    char target[64];
    const int length = std::snprintf(target, sizeof target, "../../devices/virtual/tty/pts%d", pty);
    const size_t copied = static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size;
    std::memcpy(buffer, target, copied);
    return static_cast<ssize_t>(copied);
}

} // namespace

extern "C" {

int lstat(const char* path, struct stat* status) {
    if (ptyOfSysfsPath(path) >= 0) {
        describeAsLink(status);
        return 0;
    }
    return real<int (*)(const char*, struct stat*)>("lstat")(path, status);
}

int lstat64(const char* path, struct stat64* status) {
    if (ptyOfSysfsPath(path) >= 0) {
        describeAsLink(reinterpret_cast<struct stat*>(status));
        return 0;
    }
    return real<int (*)(const char*, struct stat64*)>("lstat64")(path, status);
}

// What a library built against an older glibc calls for lstat.
int __lxstat(int version, const char* path, struct stat* status) {
    if (ptyOfSysfsPath(path) >= 0) {
        describeAsLink(status);
        return 0;
    }
    return real<int (*)(int, const char*, struct stat*)>("__lxstat")(version, path, status);
}

int __lxstat64(int version, const char* path, struct stat64* status) {
    if (ptyOfSysfsPath(path) >= 0) {
        describeAsLink(reinterpret_cast<struct stat*>(status));
        return 0;
    }
    return real<int (*)(int, const char*, struct stat64*)>("__lxstat64")(version, path, status);
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
    const int pty = ptyOfSysfsPath(path);
    if (pty >= 0)
        return linkOf(pty, buffer, size);
    return real<ssize_t (*)(const char*, char*, size_t)>("readlink")(path, buffer, size);
}

// The fortified variant is given the smaller of the two sizes.
ssize_t __readlink_chk(const char* path, char* buffer, size_t size, size_t bufferSize) {
    const int pty = ptyOfSysfsPath(path);
    if (pty >= 0)
        return linkOf(pty, buffer, size < bufferSize ? size : bufferSize);
    return real<ssize_t (*)(const char*, char*, size_t, size_t)>("__readlink_chk")(path, buffer, size,
                                                                                   bufferSize);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    // One pointer argument is always read and handed on, also for requests passed straight
    // through.
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    dev_t device = 0;
    // Only the four modem-line requests are answered here; all others go to the real ioctl.
    const bool modemRequest =
        request == TIOCMGET || request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET;
    if (!modemRequest || !ptySlaveDevice(fd, &device))
        return real<int (*)(int, unsigned long, void*)>("ioctl")(fd, request, argument);
    if (argument == nullptr) {
        errno = EFAULT;
        return -1;
    }
    int* bits = static_cast<int*>(argument);
    pthread_mutex_lock(&portsLock);
    PortState* port = portOf(device);
    if (port != nullptr) {
        // GET reads the recorded lines, BIS sets bits, BIC clears bits, and SET replaces them all.
        if (request == TIOCMGET)
            *bits = port->modemLines;
        else if (request == TIOCMBIS)
            port->modemLines |= *bits;
        else if (request == TIOCMBIC)
            port->modemLines &= ~*bits;
        else
            port->modemLines = *bits;
    }
    pthread_mutex_unlock(&portsLock);
    if (port == nullptr) {
        // A full port table fails the request with ENOMEM.
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

int tcsetattr(int fd, int when, const struct termios* settings) {
    const auto realSet = real<int (*)(int, int, const struct termios*)>("tcsetattr");
    dev_t device = 0;
    if (settings == nullptr || !ptySlaveDevice(fd, &device))
        return realSet(fd, when, settings);
    // The pty itself gets what it can keep: the line discipline's modes as asked, 8 bits, no parity.
    struct termios kept = *settings;
    // Character size and parity bits are cleared and CS8 forced; the other flags and modes pass as
    // asked.
    kept.c_cflag = (kept.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR)) | CS8;
    // When the real call fails, nothing is recorded and -1 is returned.
    if (realSet(fd, when, &kept) != 0)
        return -1;
    pthread_mutex_lock(&portsLock);
    PortState* port = portOf(device);
    if (port != nullptr) {
        // The settings are stored exactly as asked, not as kept, so tcgetattr can return them.
        port->settings = *settings;
        port->hasSettings = true;
    }
    pthread_mutex_unlock(&portsLock);
    return 0;
}

int tcgetattr(int fd, struct termios* settings) {
    const auto realGet = real<int (*)(int, struct termios*)>("tcgetattr");
    dev_t device = 0;
    if (settings == nullptr || !ptySlaveDevice(fd, &device))
        return realGet(fd, settings);
    // The real call fills in the terminal's settings first; recorded ones replace them only if
    // tcsetattr has stored some. A caller that set 7 bits with even parity reads that back, though
    // the pty keeps 8 bits without parity.
    if (realGet(fd, settings) != 0)
        return -1;
    pthread_mutex_lock(&portsLock);
    const PortState* port = portOf(device);
    if (port != nullptr && port->hasSettings)
        *settings = port->settings;
    pthread_mutex_unlock(&portsLock);
    return 0;
}

} // extern "C"
