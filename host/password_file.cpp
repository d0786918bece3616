/*
 * Takes a password from the first line of a file, and gives it out only when the file's mode and
 * the line's content pass the checks here; each refusal leaves its reason in `error`.
 */
#include "password_file.h"

#include "secret.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace host {

namespace {

// A password is one line; a file without a line end this early holds none.
constexpr qint64 kPasswordFileLimit = 4096;

} // namespace

bool isPasswordText(std::string_view password)
{
    return !password.empty() &&
        std::none_of(password.begin(), password.end(), [](char c) { return c == '\n' || c == '\r' || c == 0; });
}

std::optional<std::string> readPasswordFile(std::string const& path, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot be read: " + file.errorString().toStdString();
        return std::nullopt;
    }
    struct stat status {};
    // The open handle is checked rather than the path, so the mode belongs to the very file that
    // is read below.
    if (::fstat(file.handle(), &status) == 0 && (status.st_mode & (S_IROTH | S_IWOTH)) != 0) {
        error = "can be read or changed by every user of the machine; 'chmod o-rw' it first";
        return std::nullopt;
    }
    // One byte past the limit is asked for: 4096 characters and their line end, 4097 bytes, still
    // pass, while 4096 bytes without one are refused below. A shorter last line needs no line end.
    QByteArray line = file.readLine(kPasswordFileLimit + 1);
    if (line.size() >= kPasswordFileLimit && !line.endsWith('\n')) {
        error = "holds no line end in its first 4096 bytes";
        return std::nullopt;
    }
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    std::string password = line.toStdString();
    line.fill('\0');
    if (!isPasswordText(password)) {
        error = "holds no password on its first line, or one with a NUL";
        irc::Secret const wiped(std::move(password));
        return std::nullopt;
    }
    return password;
}

} // namespace host
