#pragma once
// A private folder for one fuzzing run, removed at exit, with the input
// written to a file in it for the readers that take files.

#include "platform/path.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace fuzzsupport {

class Scratch {
public:
    Scratch(const char* target, const char* fileName)
    {
        std::random_device rd;
        m_folder = std::filesystem::temp_directory_path()
            / (std::string("clackton-fuzz-") + target + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_folder);
        m_host = (m_folder / fileName).string();
        m_dos = plat::ToDosPath(m_host);
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Replaces the input file with these bytes. Written over the old ones and
    // cut to length: emptying the file first makes some file systems give
    // its blocks back and flush it at every input, milliseconds each.
    void Write(const std::uint8_t* data, std::size_t size) const
    {
        {
            std::fstream out(m_host, std::ios::binary | std::ios::in | std::ios::out);
            if (!out.is_open())
                out.open(m_host, std::ios::binary | std::ios::out);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        std::error_code ec;
        std::filesystem::resize_file(m_host, size, ec);
    }

    const std::filesystem::path& Folder() const { return m_folder; }
    const std::string& Host() const { return m_host; } // the input file, host form
    const std::string& Dos() const { return m_dos; } // the input file, old form

private:
    std::filesystem::path m_folder;
    std::string m_host;
    std::string m_dos;
};

} // namespace fuzzsupport
