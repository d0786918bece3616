// A password file as drillhost reads one: its first line, or why it gives none.

#include "password_file.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

namespace host {
namespace {

// Writes small files with chosen bytes and permissions into a temporary folder, reads each back
// through readPasswordFile, and checks either the password or the start of the error.
TEST(PasswordFileTest, ItsFirstLineIsThePasswordUnlessItIsNoSecretOrNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        char const* what;
        std::string text;
        mode_t mode;
        // The password, or the beginning of why there is none.
        std::string password;
        // Empty where a password is expected; the loop chooses its checks by this.
        std::string error;
    };
    // Group read (0640) is accepted, while the last octal digit decides refusal: 4 lets others
    // read, 2 lets them write. The NUL case passes its length, 8, because a plain literal would
    // end at the NUL after "ses".
    Case const cases[] = {
        {"a line", "sesame\nmore\n", 0600, "sesame", ""},
        {"a line ended by CR LF", "sesame\r\n", 0640, "sesame", ""},
        {"a line with no end", "sesame", 0600, "sesame", ""},
        {"every user may read it", "sesame\n", 0604, "", "can be read or changed by every user of the machine"},
        {"every user may change it", "sesame\n", 0602, "", "can be read or changed by every user of the machine"},
        {"an empty first line", "\nsesame\n", 0600, "", "holds no password on its first line"},
        {"a NUL", std::string("ses\0ame\n", 8), 0600, "", "holds no password on its first line, or one with a NUL"},
        {"no line end in 4096 bytes", std::string(5000, 'x'), 0600, "", "holds no line end in its first 4096 bytes"},
    };
    int index = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const path = folder.path().toStdString() + "/pass" + std::to_string(index++);
        // The unnamed stream closes at the end of the statement, so the bytes are on file before
        // the read.
        std::ofstream(path, std::ios::binary) << c.text;
        // Set explicitly, since the umask shapes the mode a new file gets.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        std::string error;
        std::optional<std::string> const password = readPasswordFile(path, error);
        if (c.error.empty()) {
            EXPECT_EQ(password, c.password);
        } else {
            EXPECT_FALSE(password);
            EXPECT_THAT(error, ::testing::StartsWith(c.error));
        }
    }
    std::string error;
    EXPECT_FALSE(readPasswordFile(folder.path().toStdString() + "/none", error));
    EXPECT_THAT(error, ::testing::StartsWith("cannot be read: "));
}

} // namespace
} // namespace host
