// RelayControl's configuration page (dialog 201): the provider's fields from its
// ADF attributes, the StoreFrontID, currency and CPI Hash checks, and the relay save.
#pragma once

#include <map>
#include <string>

#include "platform/odbc.h"
#include "psp/common/configpage.h"
#include "psp/common/providerrecords.h"

namespace kor::psp {

// Control ids of dialog 201.
namespace page201 {
enum : int {
    kProvider = 202, kServerGroup = 203, kUserNameLabel = 204, kUserName = 205,
    kProduction = 207, kTestMode = 208, kPreAuthorise = 210, kChargeNow = 211, kPspGroup = 212,
    kFirstAdfLabel = 213,  // ADF<nn> label: 212 + nn
    kFirstAdfEdit = 223,   // ADF<nn> edit: 222 + nn
    kRemoteProcess = 258, kDbRemoteProcess = 259,
    // Groups the template gives no id.
    kOperationGroup = -1, kTransactionGroup = -2,
};
constexpr int kAdfRows = 10;
}  // namespace page201

PageTemplate RelayControlTemplate();

// The ADF number of a label row's name "ADF<nn>_<rest>" (1 to 10) and its base name
// (the text before the last "_"); 0 when the name has no such number.
struct AdfName {
    int number = 0;
    std::string base;
};
AdfName ParseAdfName(const std::string& name);

class RelayControlPage final : public ConfigPage {
public:
    // The record, connection and attribute map are the control's; they outlive the page.
    RelayControlPage(const std::string& caption, COCCProviderSet& record, odbc::Connection& db,
                     const RelayAttributeMap& attributes);

    bool Validate(const std::string& siteDir, bool bSave, const std::function<bool()>& beforeSave) override;

    const std::string& Currency() const { return m_strCurrency; }
    int StoreFrontIdField() const { return m_nStoreFrontId; }  // 0 when the provider has none
    int CpiHashField() const { return m_nCpiHash; }            // 0 when the provider has none
    // Attribute changes not yet stored (a failed save keeps them).
    const std::map<std::string, std::string>& PendingChanges() const { return m_pending; }

private:
    void OnOpen() override;
    void ShowAdfFields();
    bool Save();
    void CurrencyWarning();

    COCCProviderSet& m_record;
    odbc::Connection& m_db;
    const RelayAttributeMap& m_attributes;
    std::string m_strCurrency;
    int m_nStoreFrontId = 0;
    int m_nCpiHash = 0;
    std::map<std::string, int> m_adfEdits;           // ADF base name -> edit id
    std::map<std::string, std::string> m_loaded;     // ADF base name -> value as loaded or last saved
    std::map<std::string, std::string> m_pending;    // ADF base name -> value to store
};

}  // namespace kor::psp
