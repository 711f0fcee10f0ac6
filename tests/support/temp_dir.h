// A fresh directory under the system's temporary folder, removed with everything in it when
// the object goes: for tests that must build without Qt (the Windows cross build).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir() {
        namespace fs = std::filesystem;
        // Seeded from the clock, so two processes could draw the same number; the loop below copes
        // with that.
        std::mt19937_64 random(
            uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = fs::temp_directory_path() /
                                       ("vantle-test-" + std::to_string(random() % 1000000000));
            std::error_code error;
            // A name already taken gives false without an error, and other failures give false
            // instead of throwing, so both lead to another number. path_ is thus set only to a
            // directory this object made, which matters because the destructor deletes it whole.
            if (fs::create_directory(candidate, error)) {
                path_ = candidate;
                return;
            }
        }
        // Marks the test as failed but lets it go on, with path_ empty; the ASSERT_ macros cannot
        // be used in a constructor.
        ADD_FAILURE() << "no temporary directory could be made";
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    // A copy would remove the directory while the other object still used it.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The directory, spelled the platform's way ("C:\users\...\Temp\vantle-test-..." on Windows).
    std::string path() const { return path_.string(); }
    std::string file(const char *name) const { return (path_ / name).string(); }

    void write(const char *name, const std::vector<uint8_t> &data) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
        // On failure this returns from write() only; the calling test goes on.
        ASSERT_TRUE(out.good()) << file(name);
    }
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::vector<uint8_t> read(const char *name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
    }
    bool exists(const char *name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};
