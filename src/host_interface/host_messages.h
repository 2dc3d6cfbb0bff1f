// The ids of the messages between the host and the plug-in: MSG_ for those
// that the host sends (HostMessage ids that IMessageProc answers), HM_ for
// those that the plug-in sends (HostSend ids).
#pragma once

#include <cstdint>

namespace wendax {

// ---- From the host ---------------------------------------------------------

// Messages the plug-in acts on.
enum : int32_t {
  MSG_INIT = 20001,        // p1: the host's HostControl object
  MSG_DEINIT = 20002,
  MSG_PREPARE_UI = 22000,  // register icons, group and actions
  MSG_ACTION = 22200,      // p1: an ActionEvent
};

// Messages the plug-in answers with a fixed value and otherwise leaves alone;
// the host relies on nothing else. The comment gives the answer.
enum : int32_t {
  MSG_STARTUP_QUERY = 20020,   // 2
  MSG_STARTUP_NOTICE = 21001,  // 1
  MSG_UI_NOTICE_1 = 22100,     // 1
  MSG_UI_NOTICE_2 = 22101,     // 1
  // The identification queries.
  MSG_ID_NUMBER = 30010,       // 17
  MSG_ID_KIND = 30011,         // 24
  MSG_ID_UNUSED_1 = 30012,     // 0
  MSG_ID_NAME = 30013,         // the text "WENDAX"
  MSG_ID_SIGNATURE = 30014,    // the text "W98"
  MSG_ID_UNUSED_2 = 30015,     // 0
  MSG_ID_TITLE = 30016,        // the text "Wendax"
  MSG_ID_UNUSED_3 = 30017,     // 0
};

// ---- To the host ------------------------------------------------------------

enum : int32_t {
  HM_LOG = 1,
  HM_PROFILE_NAME = 2,
  HM_PROFILE_DIR = 12,
  HM_SAVE_SETTINGS = 20,
  HM_CONFIG_WRITTEN = 24,
  HM_VERSION_TEXT = 26,
  HM_SETTINGS_CHANGED = 28,
  HM_CONTACT_ADD = 230,
  HM_CONTACT_CHANGED = 232,
  HM_PLUGIN_REF = 245,
  HM_SETTING_SET = 400,
  HM_SETTING_GET = 401,
  HM_ACTION_INSERT = 10101,
  HM_OWNER_WINDOW = 10117,
  HM_ICON_REGISTER = 10130,
  HM_ERROR_BOX = 10201,
  HM_QUESTION_BOX = 10202,
  HM_SELECTED_COUNT = 12020,
  HM_SELECTED_CONTACT = 12021,
};

}  // namespace wendax
