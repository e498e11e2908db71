#pragma once
// A fresh temporary folder for one test, removed with everything in it.

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Host path of a file or folder inside it ("a/b.txt").
    std::string File(const std::string& relative) const { return m_path + "/" + relative; }
    // Writes a file (creating its folders).
    void Write(const std::string& relative, const std::string& content) const;
    std::string Read(const std::string& relative) const;

private:
    std::string m_path;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// A TempDir that is also the per-user settings folder (CLACKTON_CONFIG_DIR).
class ConfigDirFixture {
public:
    ConfigDirFixture()
        : m_env("CLACKTON_CONFIG_DIR", m_dir.Path())
    {
    }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    ScopedEnv m_env;
};

} // namespace testsupport
