#include "window/session/status_dlg.h"

#include <atomic>

#include "window/session/session_effects.h"

namespace {
std::atomic<int> g_nextId{1};
}

using Step = kxsession::Effects::StatusStep;

CStatusDlg::CStatusDlg(void*) : m_id(g_nextId++) {
    kxsession::statusWindow(m_id, Step::Open, "Subsystem Status");
}

CStatusDlg::~CStatusDlg() { kxsession::statusWindow(m_id, Step::Close, ""); }

void CStatusDlg::SetTitle(const std::string& text) {
    m_title = text;
    kxsession::statusWindow(m_id, Step::Title, text);
}

void CStatusDlg::SetStatus(const std::string& text) {
    m_status = text;
    kxsession::statusWindow(m_id, Step::Status, text);
}
