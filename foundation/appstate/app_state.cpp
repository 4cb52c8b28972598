// Initial values of the start-up state (see app_state.h).
#include "foundation/appstate/app_state.h"

bool WantSplash = true;
bool WantSplashGraphic = true;
bool ShowOrganizerMiniBar = true;
int BiDiSetting = 0;
bool CheckDefaultMailClient = false;
bool SplashVisible = false;
bool PocketPCEnabled = false;
bool OutlookSyncEnabled = false;
bool WantGecko = false;
bool UseGeckoBrowser = false;
