// Names in any language, through every file call a run makes: the device found in a folder
// so named, its requests and replies, a save, a save over it, a load, and a backup under a
// free name. Paths are UTF-8 on both systems (on Linux the bytes as given); cross-built, the
// same table runs under Wine, where an ANSI call would have made '?' or another file of them.
#include "link/drive.h"
#include "link/transport.h"
#include "platform/volumes.h"
#include "tests/support/pattern.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include "link/file_io_windows.h"

#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A UTF-8 path as the system's own calls take it, for setting up and checking behind the
// link's back (std::filesystem on Windows stops at MAX_PATH without "\\?\").
fs::path native(const std::string &utf8) {
#ifdef _WIN32
    return fs::path(windows_path(utf8.c_str()));
#else
    return fs::u8path(utf8);
#endif
}

std::string join(const std::string &folder, const std::string &name) {
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

Bytes read_all(const std::string &utf8) {
    std::ifstream in(native(utf8), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const std::string &utf8, const Bytes &data) {
    std::ofstream out(native(utf8), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
    ASSERT_TRUE(out.good()) << utf8;
}

// The names in a folder as the file system spells them, in UTF-8.
std::vector<std::string> names_in(const std::string &folder) {
    std::vector<std::string> names;
#ifdef _WIN32
    // libstdc++'s directory_iterator does not take "\\?\" paths.
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((windows_path(folder.c_str()) + L"\\*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        const fs::path name(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name.u8string());
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
#else
    for (const auto &entry : fs::directory_iterator(native(folder)))
        names.push_back(entry.path().filename().u8string());
#endif
    std::sort(names.begin(), names.end());
    return names;
}

struct Name {
    const char *what;
    std::string folder; // below the test's folder, made first
    std::string file;
};

std::vector<Name> names() {
    // Five folders of 60 characters each put the file past 300 characters, whatever the
    // temporary folder's own length.
    std::string deep;
    for (int i = 0; i < 5; ++i)
        deep += (deep.empty() ? "" : "/") + std::string(59, char('a' + i)) + "é";
    return {
        {"Japanese", u8"セーブ", u8"ファイアーエムブレム.srm"},
        {"Cyrillic", u8"Вася", u8"сохранение.srm"},
        {"accented Latin", u8"Données", u8"Pokémon Édition ñ ü.sfc"},
        {"emoji", u8"🎮", u8"save 🎮😀.srm"},
        {"300 characters", deep, "save.srm"},
#ifndef _WIN32
        // Not UTF-8 at all (Latin-1): on Linux a name is the bytes the user gave.
        {"Latin-1 bytes", "caf\xe9", "sauvegarde \xe9t\xe9.srm"},
#endif
    };
}

TEST(FileNames, EveryFileCallTakesNamesInAnyLanguage) {
    TempDir dir;
    const std::string base = fs::path(dir.path()).u8string();
    for (const Name &n : names()) {
        SCOPED_TRACE(n.what);
        const std::string folder = join(base, n.folder);
        fs::create_directories(native(folder));
        const std::string file = join(folder, n.file);
        if (n.folder.size() > 250) {
            ASSERT_GT(file.size(), 300u);
#ifdef _WIN32
            EXPECT_EQ(windows_path(file.c_str()).rfind(L"\\\\?\\", 0), 0u);
            EXPECT_EQ(windows_path(join(base, "short").c_str()).rfind(L"\\\\?\\", 0),
                      std::wstring::npos);
#endif
        }

        // The device in a folder so named (a drive option): scan, request, reply.
        Bytes dmp = pattern_bytes(IDENTITY_OFFSET + 2048, 0x51);
        const std::string identity = "SFC_KVB05_FW307";
        std::copy(identity.begin(), identity.end() + 1, dmp.begin() + IDENTITY_OFFSET);
        write_all(join(folder, "T-DRIVER.DMP"), dmp);
        write_all(join(folder, "CMD.CMD"), Bytes());
        ASSERT_TRUE(find_device_in({{'D', platform::DriveKind::Removable, folder}}));
        EXPECT_EQ(device_identity_text(), identity);
        Bytes request(512, 0);
        request[1] = 0x14;
        request[2] = 0x01;
        EXPECT_EQ(send_command(request.data(), 512), 512u);
        EXPECT_EQ(read_all(join(folder, "CMD.CMD")), request);
        Bytes reply(8192);
        ASSERT_EQ(read_unbuffered(device_reply_file().c_str(), reply.data(), 8192, 0), 8192u);
        EXPECT_TRUE(std::equal(reply.begin(), reply.end(), dmp.begin()));

        // A save under the name, a save over it, a load of it.
        const Bytes first = pattern_bytes(32768, 0x61), second = pattern_bytes(1000, 0x62);
        EXPECT_EQ(write_host_file(file.c_str(), first.data(), 32768), 32768u);
        EXPECT_EQ(read_all(file), first);
        std::string kept = "stale";
        EXPECT_EQ(write_host_file(file.c_str(), second.data(), 1000, &kept), 1000u);
        EXPECT_EQ(read_all(file), second);
        EXPECT_TRUE(kept.empty());
        Bytes loaded(32768);
        EXPECT_EQ(read_host_file(file.c_str(), loaded.data(), 32768, 0), 1000u);
        EXPECT_TRUE(std::equal(second.begin(), second.end(), loaded.begin()));

        // A backup beside it, never over it.
        const std::string backup = join(folder, std::string(u8"копия ") + n.file);
        std::string saved_as;
        const NameFor name_for = [&](int k) {
            return k == 1 ? file : k == 2 ? backup : std::string();
        };
        EXPECT_EQ(write_new_host_file(name_for, first.data(), 32768, &saved_as), 32768u);
        EXPECT_EQ(saved_as, backup);
        EXPECT_EQ(read_all(backup), first);
        EXPECT_EQ(read_all(file), second);

        // Spelled on the disk exactly as given, and nothing else left there.
        std::vector<std::string> expected = {"CMD.CMD", "T-DRIVER.DMP", n.file,
                                             std::string(u8"копия ") + n.file};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(folder), expected);
    }
}

} // namespace
