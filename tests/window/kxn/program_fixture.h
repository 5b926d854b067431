// KxnWindow started in this process under the scripted user against the emulated KXN37 pair,
// with KxbWindow's ways in (stand-alone over COM1, through the small agent, by automation
// with a drive letter): KxbWindow's fixture with the KXN program's profile, application,
// program file and subsystem.
#pragma once

#include <memory>
#include <string>

#include "sim/controller/render_kxn37.h"
#include "tests/window/classic/program_fixture.h"
#include "window/kxn/kxn_app.h"
#include "window/kxn/kxn_profile.h"

namespace kxtest {

// The program's profile, application, file and subsystem on one of the window tests' bases.
template <class Base>
class OnKxn : public Base {
protected:
    const kxwin::ProgramProfile& profile() const override { return kxn::kxnProfile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<kxn::CKxnApp>(); }
    std::string programName() const override { return "KxnWindow"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxn37Subsystem(); }
};

class KxnProgram : public OnKxn<KxbProgram> {
protected:
    void SetUp() override {
        KxbProgram::SetUp();
        agent.subsystems[0].model = "KXN37";
    }
};

}  // namespace kxtest
