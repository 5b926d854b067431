// The program's own command line: "-n hostname subsysname" or "-s devicename".
#pragma once
#include <string>

namespace kxwin {

struct ProgramProfile;

class CCmdLineParam {
public:
    // The error boxes carry the profile's program name; the profile outlives the object.
    explicit CCmdLineParam(const ProgramProfile& profile) : m_profile(profile) {}
    // 0 when there was nothing to parse or the parse succeeded; -1 after an error box.
    [[nodiscard]] int Parse(const std::string& commandLine);

    std::string GetSubsystem() const { return m_subsystem; }
    std::string GetHost() const { return m_host; }
    std::string GetDevice() const { return m_device; }
    // "n" after "-n", "d" after "-s", empty when nothing was parsed.
    std::string m_operation;

    void SetSubsystem(const std::string& s) { m_subsystem = s; }
    void SetHost(const std::string& s) { m_host = s; }
    void SetDevice(const std::string& s) { m_device = s; }
    void SetOperation(const std::string& s) { m_operation = s; }

private:
    // The error box of a refused command line; -1.
    int Refuse(const std::string& text) const;

    const ProgramProfile& m_profile;
    std::string m_subsystem;
    std::string m_host;
    std::string m_device;
};

}  // namespace kxwin
