// The modeless "Subsystem Status" window that a long operation keeps open while it works: a
// title line and a status text. The window exists exactly as long as the object, so an
// operation that ends early on any path leaves no window behind.
#pragma once
#include <string>

class CStatusDlg {
public:
    static constexpr int kTemplateId = 137;
    static constexpr int kTitleControl = 1254;
    static constexpr int kStatusControl = 1255;

    // Shown at once, without a parent whatever is passed, with both lines empty.
    explicit CStatusDlg(void* parent = nullptr);
    ~CStatusDlg();
    CStatusDlg(const CStatusDlg&) = delete;
    CStatusDlg& operator=(const CStatusDlg&) = delete;

    void SetTitle(const std::string& text);
    void SetStatus(const std::string& text);

    const std::string& GetTitle() const { return m_title; }
    const std::string& GetStatus() const { return m_status; }

private:
    std::string m_status;
    std::string m_title;
    int m_id;
};
