// A system-parameters record with every field the pages edit set to its own value, in host order as the
// system-parameters sheet hands it to its pages, and page-driving helpers shared by the page tests.
#pragma once

#include "database/DBConfigUpdate.h"
#include "database/SystemParamsRecord.h"

#include "database/GoldenBytes.h"

#include <string>

class CWnd;

// Timers 501, 4001, 32001, 50001, 60001, 32002, 10001, 300001, 32003 ms; talk paths as the defaults; IKE 3DES/MD5,
// IP-Sec DES/MD5/ESP, IP-Sec enabled; main site 10.0.1.5 (active), secondary 10.0.2.5; two regional sites (the
// default region FE FF and region 1).
sSystemParamsRecord SampleSystemParamsHost();

// The record's bytes as stored and sent: a network-order copy of the host-order record.
GoldenBytes NetworkImage(const sSystemParamsRecord& hostRecord);

// The text of a control of a window.
std::string ControlText(CWnd& window, int id);

// A radio port's settings that pass the radio page's checks, in network order as a unit sends them: PTT priority 2,
// COR mode 1, a member of group 5, trunk timer 3000 ms, 500 ms ignored after TX, VAD 40 dB with 1000 ms decay,
// modulator 20, discriminator 10. Name, resource id, on/off and radio type are left as they are.
void SetAcceptablePortSettingsNet(sResourceDbConfig& port);
