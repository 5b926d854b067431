// The OLE server document. It holds no subsystem data (the connection and its model live in
// the main frame); its work is the automation interface through which the manager program, or
// the launcher, hands over the connection (SetupCommunications) and asks for a rescan
// (SetViewStatus), and its embedded item.
#pragma once
#include <memory>
#include <string>

#include "platform/ole/server_document.h"
#include "window/ui/applet_srvr_item.h"

namespace kxwin {

class CAppletDoc : public platform::ole::ServerDocument {
public:
    // Dispatch ids of the automation interface.
    enum : int { DISPID_SETUP_COMMUNICATIONS = 1, DISPID_SET_VIEW_STATUS = 2 };

    CAppletDoc();
    ~CAppletDoc() override;

    // Stores the parameters in the main frame and posts WM_USER+1 to it; always true. A
    // program that connects otherwise overrides these two.
    [[nodiscard]] virtual bool SetupCommunications(long connectionType, const std::string& connectionName,
                                                   const std::string& subsystemName, const std::string& windowTitle,
                                                   const std::string& viewFiles, const std::string& serialSpeed,
                                                   long number7, long number8, long number9, long viewFlags);
    // Every view rescans and repaints, unless the status has "1" first and "2" eighth; true.
    [[nodiscard]] virtual bool SetViewStatus(const std::string& status);

    bool OnNewDocument() override;
    std::unique_ptr<platform::ole::ServerItem> OnGetEmbeddedItem() override;
};

}  // namespace kxwin
