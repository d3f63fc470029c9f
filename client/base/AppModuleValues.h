#pragma once
// Program-wide values the scripts set through the app module and other parts of the client
// read: the text tails' living time, the switches the characters, the actor and the item code
// consult, the specular step of the frame, and flags only the scripts read back.
#include <cstdint>

struct SAppModuleValues {
    uint32_t textTailLivingTime = 5000;  // milliseconds
    int hairColorEnable = 0;
    int armorSpecularEnable = 0;
    int weaponSpecularEnable = 1;
    int skillEffectUpgradeEnable = 0;
    int twoHandedWeaponAttackSpeedDecrease = 0;
    int rideHorseEnable = 0;  // stored; nothing reads it
    double specularStep = 0.007;
    int visibleNotice = 0;
    int testServerFlag = 0;
    int testAccumulationTime = 0;
};

// The one record of the program.
SAppModuleValues& GetAppModuleValues();
