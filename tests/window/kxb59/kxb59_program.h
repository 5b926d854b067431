// Kxb59Window started in this process under the scripted user, over the agent to the emulated
// KXB59 pair, for its sheets, wizard and configuration file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/kxb59/kxb59_command.h"
#include "window/kxb59/kxb59_profile.h"
#include "window/kxb59/kxb59_session.h"
#include "window/kxb59/kxb59_sheets.h"
#include "window/kxb59/kxb59_wizard.h"
#include "window/kxb59/kxb59_app.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/main_frame.h"

namespace kxtest {

class Kxb59Pages : public AppletTest {
protected:
    const kxwin::ProgramProfile& profile() const override { return kxb59::kxb59Profile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<kxb59::CKxb59App>(); }
    std::string programName() const override { return "Kxb59Window"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxb59Subsystem(); }

    // Starts through Connect Network with "lab" of the agent, the pair holding the built-in
    // subsystem after `change`; unless `password` is false the password of the first change
    // is scripted here.
    void startWith(const std::function<void(kxsim::Subsystem&)>& change = {}, bool password = true) {
        kxsim::Subsystem s = kxsim::defaultKxb59Subsystem();
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startAgent();
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
        user.dialog(kxwin::IDD_CONNECT_NETWORK)
            .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
            .click(kxwin::connect_network_ids::IDC_DETECT)
            .ok();
        ASSERT_TRUE(start({})) << exitCode << platform::ui::Transcript::text() << user.pending();
        if (password) givePassword();
        mark = agent.requests().size();
    }
    void givePassword() {
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    }
    // The requests since the last call, scans and status left out.
    std::vector<std::string> sent() {
        const auto all = agent.requests();
        std::vector<std::string> r;
        for (auto i = mark; i < all.size(); ++i)
            if (all[i].rfind("200|lab|sho", 0) != 0 && all[i].rfind("103|", 0) != 0) r.push_back(all[i]);
        mark = all.size();
        return r;
    }
    // The configuration commands among them, without the lock requests.
    std::vector<std::string> commands() {
        std::vector<std::string> r;
        for (const std::string& t : sent())
            if (t.rfind("200|lab|", 0) == 0) r.push_back(t.substr(8));
        return r;
    }
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    kxwin::CDeviceRecord& device(const std::string& name) {
        const int d = frame()->GetHelper().FindDevice(name);
        EXPECT_GE(d, 0) << name;
        return model().devices[static_cast<std::size_t>(std::max(d, 0))];
    }

    std::size_t mark = 0;
};

}  // namespace kxtest
