// The skin: IMAGE pictures ":/image/<number>" (130 to 139, 141 to 144) and the application icon
// ":/icon/128", compiled into the program as Qt resources. Files are named by their number and
// made by tools/skin.
#pragma once

// Registers the skin resources; safe to call any number of times, from any thread.
void InitSkinResources();
