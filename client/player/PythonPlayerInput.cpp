// The player's keys and mouse buttons turned into the main character's walks, attacks, clicks
// and camera drags; the actions too far to do at once are reserved and finished by the frame
// update (PythonPlayerReservation.cpp).
#include <cmath>
#include <string>
#include <vector>

#include "client/base/GameSenders.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonItem.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerEventHandler.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/InputKeyboard.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/PythonCall.h"
#include "engine/ui/WindowManager.h"
#include "world/actor/ActorAngles.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"

namespace {

constexpr uint16_t kArrowCell = 189;  // the equipment cell of the arrows
// An arrow cell holding an item of the weapon type, or of the arrow or quiver subtype, counts as
// having arrows.
constexpr uint8_t kItemTypeWeapon = 1;
constexpr uint8_t kSubTypeArrow = 6;
constexpr uint8_t kSubTypeQuiver = 7;

constexpr int DIK_LCONTROL = 29;
constexpr int DIK_RCONTROL = 157;
constexpr int DIK_UP = 200;
constexpr int DIK_LEFT = 203;
constexpr int DIK_RIGHT = 205;
constexpr int DIK_DOWN = 208;

// Buttons are indexed 0 to 2. State 0 is a release, which the smart handler treats as a click, and
// state 1 is a press.
constexpr uint32_t kMouseButtonCount = 3;
constexpr uint32_t kMouseClick = 0;
constexpr uint32_t kMousePress = 1;

// Distances are in pixel units. An item within kItemPressReach is picked up at once and a farther
// one is reserved. The two pick radii bound the close-item searches.
constexpr float kItemPressReach = 150.0f;
constexpr float kPickRadius = 300.0f;
constexpr float kRidingPickRadius = 500.0f;
constexpr float kGroundMoveRetryDelay = 0.1f;   // seconds
constexpr uint32_t kFishingCancelPeriod = 500;  // ms
constexpr uint32_t kClickPeriod = 1000;         // ms between NPC clicks
constexpr uint32_t kAntiFlagDropOrGive = 0x2080;
constexpr int kCursorNormal = 0;
constexpr int kCursorCamera = 11;
constexpr int kHardwareCursor = 0;

// Mining tools and the ore veins they work on.
bool IsMiningTool(uint32_t vnum) { return vnum >= 29101 && vnum <= 29110; }
bool IsOreVein(uint32_t race) { return (race >= 20047 && race <= 20059) || (race >= 30301 && race <= 30305); }

IGameSenders* Senders() { return IGameSenders::InstancePtr(); }
CCamera* CurrentCamera() {
    CCameraManager* cameras = CCameraManager::InstancePtr();
    return cameras ? cameras->GetCurrentCamera() : nullptr;
}
CPythonItem* GroundItems() { return CPythonItem::InstancePtr(); }
// Without a timer this answers 0, which the fishing-cancel spacing reads as no cancel yet.
uint32_t TimerMilliseconds() { return CTimer::InstancePtr() ? CTimer::Instance().GetCurrentMillisecond() : 0; }

// The UI's screen size (800 x 600 before there is one).
void ScreenSize(float* width, float* height) {
    UI::CWindowManager* windows = UI::CWindowManager::InstancePtr();
    *width = windows ? static_cast<float>(windows->GetScreenWidth()) : 800.0f;
    *height = windows ? static_cast<float>(windows->GetScreenHeight()) : 600.0f;
}

}  // namespace

// The walking direction of a point on the screen given as fractions of its size: straight up
// the screen 360, right 270, down 180, left 90. False for the screen centre itself.
bool CPythonPlayer::ScreenDirection(float fx, float fy, float* direction) {
    float width = 0.0f, height = 0.0f;
    ScreenSize(&width, &height);
    // Both axes are truncated to whole pixels before the centre is subtracted. On 800 x 600, the
    // point (1, 0.5) gives dx 400, dy 0, acos(0) = 90 degrees and direction 270. Up and right
    // together, (1, 0), give dx 400, dy -300, length 500, about 53 degrees and direction about
    // 307.
    const float dx = static_cast<float>(static_cast<int>(width * fx)) - width / 2.0f;
    const float dy = static_cast<float>(static_cast<int>(height * fy)) - height / 2.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written as !(length > 0) so that a NaN length, not only zero, returns false.
    if (!(length > 0.0f)) return false;
    // The cosine is clamped to [-1, 1] so rounding cannot push acos out of its domain. The result
    // is the angle from straight up, 0 to 180, which is mirrored to 180 to 360 for the left half.
    float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, -dy / length))) * 57.29578f;
    if (dx < 0.0f) angle = 360.0f - angle;
    *direction = 360.0f - angle;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Predicates

bool CPythonPlayer::__CanMove() {
    CInstanceBase* main = GetMainInstancePtr();
    // Moving needs unlocked actions and a main instance that can act or is using skill 137.
    if (IsActionsLocked() || !main) return false;
    return main->CanAct() || main->IsUsingSkill137();
}

bool CPythonPlayer::__CanAttack() {
    CInstanceBase* main = GetMainInstancePtr();
    // A private shop, observer mode or locked actions refuse any attack.
    if (IsActionsLocked() || m_isOpenPrivateShop || m_isObserverMode || !main) return false;
    constexpr uint32_t kRidingSkillSlot = 109;
    // On a restricted mount the riding skill slot needs a grade of at least 1 or a level of at
    // least 11. The attack is refused only when both fall short.
    if (main->IsRestrictedMount() && GetSkillGrade(kRidingSkillSlot) < 1 && GetSkillLevel(kRidingSkillSlot) < 11)
        return false;
    return main->CanAttack();
}

bool CPythonPlayer::__HasEnoughArrow() {
    const TItemCellPos cell(INVENTORY, kArrowCell);
    // The type answers are 0 for an empty cell or an item the table does not know.
    const uint8_t type = GetItemTypeBySlot(cell), subType = GetItemSubTypeBySlot(cell);
    if (type == kItemTypeWeapon || subType == kSubTypeArrow || subType == kSubTypeQuiver) return true;
    __NotifyRefusal("OnCannotShotError", "EMPTY_ARROW");
    return false;
}

bool CPythonPlayer::__CanShot(CInstanceBase& main, CInstanceBase& target) {
    const char* reason = nullptr;
    // The reasons are tested in order and only the first is reported, so an empty arrow cell hides
    // a safe-zone refusal.
    if (!__HasEnoughArrow())
        reason = "EMPTY_ARROW";
    else if (main.IsInSafe())
        reason = "IN_SAFE";
    else if (target.IsInSafe())
        reason = "DEST_IN_SAFE";
    if (!reason) return true;
    __NotifyRefusal("OnCannotShot", reason);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Mouse and camera

bool CPythonPlayer::SetMouseFunc(uint32_t button, uint32_t function) {
    // Only buttons 0 to 2 exist. Other indices change nothing and return false.
    if (button >= kMouseButtonCount) return false;
    m_mouseFunctions[button] = function;
    return true;
}

uint32_t CPythonPlayer::GetMouseFunc(uint32_t button) const {
    return button < kMouseButtonCount ? m_mouseFunctions[button] : 0;
}

bool CPythonPlayer::SetMouseState(uint32_t button, uint32_t state) {
    if (button >= kMouseButtonCount) return false;
    // Either control key counts here, while the skill button below checks only the left one.
    const bool ctrl = CInputKeyboard::IsPressed(DIK_LCONTROL) || CInputKeyboard::IsPressed(DIK_RCONTROL);
    // Each button acts by the function assigned with SetMouseFunc. For any button in range the
    // answer is true, even when that function does nothing.
    switch (m_mouseFunctions[button]) {
        case MBF_SMART:
            // With control held, a smart button attacks on press and release alike instead of
            // walking or picking.
            if (ctrl)
                ComboAttack();
            else
                __SetMouseSmartState(state, false);
            break;
        case MBF_MOVE:
            if (__CanMove()) __SetMouseMoveState(state);
            break;
        case MBF_CAMERA:
            __SetMouseCameraState(state);
            break;
        case MBF_ATTACK:
            // ComboAttack runs on every state change, press and release.
            ComboAttack();
            break;
        case MBF_SKILL:
            if (CInputKeyboard::IsPressed(DIK_LCONTROL)) {
                __SetMouseCameraState(state);
            } else if (state == kMousePress) {
                // This runs only on press: the picked character is selected and the current skill
                // is used.
                SelectPickedTarget();
                __UseCurrentSkill();
            }
            break;
        case MBF_AUTO:
            __SetMouseSmartState(state, true);
            break;
        default:
            break;
    }
    return true;
}

void CPythonPlayer::SetQuickCameraMode(bool on) {
    // Turning the mode off acts as a camera-button release and ends any drag. Turning it on does
    // nothing here.
    if (!on) __SetMouseCameraState(kMouseClick);
}

void CPythonPlayer::ResetCameraRotation() {
    // Ends any drag and restores the normal cursor, which is shown again under a hardware cursor.
    if (CCamera* camera = CurrentCamera()) camera->EndDrag();
    IAbstractApplication* application = IAbstractApplication::InstancePtr();
    if (!application) return;
    application->SetCursorNum(kCursorNormal);
    if (application->GetCursorMode() == kHardwareCursor) application->SetCursorVisible(true);
}

void CPythonPlayer::__SetMouseCameraState(uint32_t state) {
    CCamera* camera = CurrentCamera();
    // States above a press are ignored, as is every state when there is no current camera.
    if (!camera || state > kMousePress) return;
    IAbstractApplication* application = IAbstractApplication::InstancePtr();
    CPythonBackground* background = CPythonBackground::InstancePtr();
    const bool mapReady = background && background->IsMapReady();
    // A press starts a drag at the mouse position. The camera cursor, hidden under a hardware
    // cursor, is set only once the map is ready.
    if (state == kMousePress) {
        int x = 0, y = 0;
        if (UI::CWindowManager* windows = UI::CWindowManager::InstancePtr()) windows->GetMousePosition(x, y);
        camera->BeginDrag(x, y);
        if (mapReady && application) {
            application->SetCursorNum(kCursorCamera);
            if (application->GetCursorMode() == kHardwareCursor) application->SetCursorVisible(false);
        }
        return;
    }
    // EndDrag reports whether the camera was actually dragged. A release without a drag is treated
    // as a click on whatever is under the mouse.
    const bool dragged = camera->EndDrag();
    if (!mapReady) return;
    if (application) {
        application->SetCursorNum(kCursorNormal);
        if (application->GetCursorMode() == kHardwareCursor) application->SetCursorVisible(true);
    }
    if (dragged) return;
    // A plain click selects the picked character and opens its menu. With nothing picked, no menu
    // opens.
    SelectPickedTarget();
    CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
    if (CInstanceBase* picked = characters ? characters->GetPickedInstancePtr() : nullptr)
        OpenCharacterMenu(picked->GetVirtualID());
}

void CPythonPlayer::__SetMouseMoveState(uint32_t state) {
    // Holding the move button walks toward the mouse. Releasing it stops at once and clears the
    // direction keys.
    if (state == kMousePress) {
        __MoveToMouseScreenDirection();
        m_isMouseWalking = true;
    } else {
        EndKeyWalkingImmediately();
        m_isMouseWalking = false;
    }
}

void CPythonPlayer::__MoveToMouseScreenDirection() {
    int x = 0, y = 0;
    if (UI::CWindowManager* windows = UI::CWindowManager::InstancePtr()) windows->GetMousePosition(x, y);
    float width = 0.0f, height = 0.0f, direction = 0.0f;
    ScreenSize(&width, &height);
    // Mouse pixels become fractions of the screen size. A press at the exact centre gives no
    // direction and no move.
    if (ScreenDirection(static_cast<float>(x) / width, static_cast<float>(y) / height, &direction)) NEW_Move(direction);
}

// ---------------------------------------------------------------------------------------------
// Smart presses and clicks

void CPythonPlayer::__SetMouseSmartState(uint32_t state, bool isAuto) {
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return;
    // An open private shop clears the press-walking flag and ignores the press. Locked actions or
    // a stun leave the flag as it was.
    if (m_isOpenPrivateShop) {
        m_isMousePressWalking = false;
        return;
    }
    if (IsActionsLocked() || main->IsStun()) return;
    if (state == kMousePress) {
        m_isMousePressWalking = true;
        __OnPressSmart(*main, isAuto);
    } else {
        m_isMousePressWalking = false;
        __OnClickSmart(*main);
    }
}

bool CPythonPlayer::__GetPickedGroundPoint(D3DXVECTOR3* point) {
    CPythonBackground* background = CPythonBackground::InstancePtr();
    if (!background || !background->GetPickingPoint(point)) return false;
    // The picking point's y is negated before it is handed to the pixel-position calls.
    point->y = -point->y;
    return true;
}

void CPythonPlayer::__OnPressSmart(CInstanceBase& main, bool isAuto) {
    uint32_t itemVid = 0, actorVid = 0;
    CPythonItem* items = GroundItems();
    CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    // A press goes to the first thing found: a ground item, then another character, then a ground
    // point, then the bare screen. The main character itself is skipped, so a press on it falls
    // through to the ground.
    if (items && items->GetPickedItemID(&itemVid))
        __OnPressItem(main, itemVid);
    else if (characters && characters->GetPickedVID(&actorVid) && actorVid != m_mainVid)
        __OnPressActor(main, actorVid, isAuto);
    else if (__GetPickedGroundPoint(&point))
        __OnPressGround(main, point);
    else
        __OnPressScreen(main);
}

void CPythonPlayer::__OnClickSmart(CInstanceBase& main) {
    uint32_t itemVid = 0, actorVid = 0;
    CPythonItem* items = GroundItems();
    CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    // A release over an item does nothing, since the press already handled it. With nothing picked
    // at all, the character stops.
    if (items && items->GetPickedItemID(&itemVid)) return;
    if (characters && characters->GetPickedVID(&actorVid))
        __OnClickActor(main, actorVid);
    else if (__GetPickedGroundPoint(&point))
        __OnClickGround(main, point);
    else
        main.StopAndNotify();
}

void CPythonPlayer::__OnPressItem(CInstanceBase& main, uint32_t itemVid) {
    // Any earlier reservation and auto-attack target are dropped, so the item becomes the only
    // goal.
    __ClearReservationAction();
    __ClearAutoAttackTargetActorID();
    CPythonItem* items = GroundItems();
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    if (!items || !items->GetGroundItemPosition(itemVid, &position)) return;
    // Beyond kItemPressReach the pickup is reserved for the frame update. An item 200 away is
    // walked to first, while one 100 away is picked up here after stopping.
    if (main.GetDistanceToPixelPosition(position) > kItemPressReach) {
        m_reservationKind = RESERVATION_PICK_UP;
        m_reservedItemVid = itemVid;
        return;
    }
    main.StopAndNotify();
    SendClickItemPacket(itemVid);
}

// A press or click on a character while a skill is reserved: the reserved target stays unless
// the server frees charges, which then follow the new character. True when the press is taken.
bool CPythonPlayer::__KeepSkillReservation(uint32_t vid) {
    // Only a pending skill reservation can keep a press. A press on the reserved target itself
    // simply keeps it.
    if (m_reservationKind != RESERVATION_SKILL) return false;
    if (vid == m_targetVid) return true;
    CInstanceBase* main = GetMainInstancePtr();
    // With free charges the skill's target moves to the newly pressed character: a skill reserved
    // on A turns to B when B is pressed.
    if (main && main->IsAffect(kAffectFreeCharge)) {
        m_reservedInstanceVid = vid;
        return true;
    }
    return false;
}

void CPythonPlayer::__OnPressActor(CInstanceBase& main, uint32_t vid, bool isAuto) {
    if (__KeepSkillReservation(vid)) return;
    SelectPickedTarget();
    __ClearReservationAction();
    // The target is selected even when attacking is then refused, so the press still changes the
    // selection.
    if (!__CanAttack()) return;
    CInstanceBase* instance = CInstanceBase::FindInstance(vid);
    if (!instance) return;
    const bool attackable = main.IsAttackableInstance(*instance);
    // Auto mode remembers only attackable characters as the auto-attack target.
    if (isAuto && attackable) m_autoAttackTargetVid = vid;
    // In bow mode the arrow and safe-zone checks come before the range check, so a refused shot
    // never starts a walk.
    if (main.IsBowMode() && attackable && !__CanShot(main, *instance)) return;
    // Out of range, the character is reserved for an attack even if it cannot be attacked, and the
    // frame update walks there.
    if (!main.IsWithinAttackDistance(*instance)) {
        m_reservationKind = RESERVATION_ATTACK;
        m_reservedInstanceVid = vid;
        return;
    }
    if (!attackable) return;
    CPythonPlayerEventHandler& handler = CPythonPlayerEventHandler::GetSingleton();
    // The bow handler is given the shooter and target now, so the shot's aiming and firing refer
    // to this character.
    handler.GetNormalBowAttackFlyEventHandler().Set(&handler, &main, instance);
    __AttackToInstance(main, *instance);
}

void CPythonPlayer::__OnClickActor(CInstanceBase& main, uint32_t vid) {
    if (__KeepSkillReservation(vid)) return;
    __ClearReservationAction();
    CInstanceBase* instance = CInstanceBase::FindInstance(vid);
    if (!instance) return;
    // Only attackable characters need __CanAttack. A click on one that cannot be attacked passes,
    // so NPCs stay clickable.
    if (main.IsAttackableInstance(*instance) && !__CanAttack()) return;
    if (!main.IsWithinAttackDistance(*instance)) {
        m_reservationKind = RESERVATION_ATTACK;
        m_reservedInstanceVid = vid;
        return;
    }
    // In range, an NPC is sent a click message, and the character stops either way.
    if (instance->IsNPC()) __SendClickActorPacket(*instance);
    main.StopAndNotify();
}

void CPythonPlayer::__SendClickActorPacket(CInstanceBase& instance) {
    CInstanceBase* main = GetMainInstancePtr();
    // A mining tool on horseback against an ore vein is refused locally and sends nothing.
    if (main && IsMiningTool(main->GetPartItemID(CRaceData::PART_WEAPON)) && main->IsMountingHorse() &&
        IsOreVein(instance.GetRace())) {
        if (m_gameWindow.Get()) __RunGameWindowMethod("OnCannotMining", BuildEmptyArgs());
        return;
    }
    const uint32_t now = GetAppMilliseconds();
    // Clicks are throttled to one per kClickPeriod. One sent at 5000 sets the next allowed time to
    // 6000, so a click at 5500 is dropped.
    if (now < m_nextClickTime) return;
    m_nextClickTime = now + kClickPeriod;
    if (IGameSenders* senders = Senders()) senders->SendOnClickPacket(instance.GetVirtualID());
}

void CPythonPlayer::__OnPressGround(CInstanceBase& main, const D3DXVECTOR3& point) {
    __ClearReservationAction();
    __ClearAutoAttackTargetActorID();
    // A press while fishing is spent on cancelling it, unless a cancel went out less than
    // kFishingCancelPeriod ago.
    if (__TryCancelFishing()) return;
    // Points closer than m_minMoveDistance are ignored. When the move cannot start, the
    // destination is reserved and retried by the frame update after kGroundMoveRetryDelay.
    if (main.GetDistanceToPixelPosition(point) < m_minMoveDistance) return;
    if (main.MoveToDestPixelPosition(point)) return;
    m_reservationKind = RESERVATION_MOVE;
    m_reservedDestination = point;
    m_reservationDelay = kGroundMoveRetryDelay;
}

void CPythonPlayer::__OnClickGround(CInstanceBase& main, const D3DXVECTOR3& point) {
    // A release walks to the point without reserving on failure. The pick effect is shown only
    // when the move started.
    if (main.GetDistanceToPixelPosition(point) < m_minMoveDistance) return;
    if (main.MoveToDestPixelPosition(point)) __ShowPickEffect(point);
}

void CPythonPlayer::__OnPressScreen(CInstanceBase&) {
    __ClearReservationAction();
    __MoveToMouseScreenDirection();
}

// ---------------------------------------------------------------------------------------------
// Keys and moves

void CPythonPlayer::SetSingleDIKKeyState(int key, bool pressed) {
    // Any key, arrow or not, first tries to cancel fishing. A key used for that is not recorded,
    // so its stored state stays as it was.
    if (__TryCancelFishing()) return;
    switch (key) {
        case DIK_UP:
            __SetDirectionKeyState(DIR_UP, pressed);
            break;
        case DIK_DOWN:
            __SetDirectionKeyState(DIR_DOWN, pressed);
            break;
        case DIK_LEFT:
            __SetDirectionKeyState(DIR_LEFT, pressed);
            break;
        case DIK_RIGHT:
            __SetDirectionKeyState(DIR_RIGHT, pressed);
            break;
        default:
            break;
    }
}

void CPythonPlayer::__SetDirectionKeyState(uint32_t direction, bool pressed) {
    // m_isDirectionWalking stays true while any arrow key is down. The walk is recomputed from all
    // four keys, not only the changed one.
    m_directionKeys[direction] = pressed;
    m_isDirectionWalking =
        m_directionKeys[DIR_UP] || m_directionKeys[DIR_DOWN] || m_directionKeys[DIR_LEFT] || m_directionKeys[DIR_RIGHT];
    NEW_SetMultiKeyState(m_directionKeys[DIR_LEFT], m_directionKeys[DIR_RIGHT], m_directionKeys[DIR_UP],
                         m_directionKeys[DIR_DOWN]);
}

bool CPythonPlayer::__GetKeyDirection(bool left, bool right, bool up, bool down, float* direction) {
    // Left wins over right and up over down. With no key the centre is given, and ScreenDirection
    // returns false.
    const float fx = left ? 0.0f : (right ? 1.0f : 0.5f);
    const float fy = up ? 0.0f : (down ? 1.0f : 0.5f);
    return ScreenDirection(fx, fy, direction);
}

void CPythonPlayer::NEW_SetMultiKeyState(bool left, bool right, bool up, bool down) {
    if (!__CanMove()) return;
    // Releasing every key stops the walk and clears the keys. A failed move is only logged.
    if (!left && !right && !up && !down) {
        EndKeyWalkingImmediately();
        return;
    }
    float direction = 0.0f;
    if (__GetKeyDirection(left, right, up, down, &direction) && !NEW_Move(direction))
        Tracen("CPythonPlayer::NEW_SetMultiKeyState - NEW_Move -> ERROR");
}

void CPythonPlayer::EndKeyWalkingImmediately() {
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return;
    main->StopAndNotify();
    for (bool& key : m_directionKeys) key = false;
}

float CPythonPlayer::__ToCameraDirection(float direction) {
    CCamera* camera = CurrentCamera();
    if (!camera) return direction;
    // The screen direction is turned by the camera heading. Adding 360 keeps the fmod argument
    // positive: base 90 and direction 300 give fmod(750, 360) = 30.
    const float base = CameraRotationToActorRotation(camera->GetHeading());
    return std::fmod(base + 360.0f + direction, 360.0f);
}

bool CPythonPlayer::NEW_Move(float direction) {
    // An open shop, or an emotion or attack in progress, swallows the move and still answers true.
    // False comes only when there is no main instance.
    if (m_isOpenPrivateShop) return true;
    __ClearReservationAction();
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return false;
    if (main->IsUsingEmotionOrAttack() && !main->IsUsingSkill137()) return true;
    CCamera* camera = CurrentCamera();
    if (camera && m_isAutoCameraRotation) {
        // Walking sideways turns the camera behind the character.
        float folded = direction;
        // The direction is folded into -90 to 90. 270 (right) becomes -90 and turns the yaw by
        // speed times elapsed time, 90 (left) turns it the other way, and 360 or 180 fold to 0 and
        // leave the camera still.
        if (folded > 180.0f) folded -= 360.0f;
        if (folded > 90.0f) folded = 180.0f - folded;
        if (folded < -90.0f) folded = -180.0f - folded;
        IAbstractApplication* application = IAbstractApplication::InstancePtr();
        const float elapsed = application ? application->GetGlobalElapsedTime() : 0.0f;
        camera->RotateYaw(m_autoCameraRotationSpeed * elapsed * folded / -90.0f);
    }
    main->MoveToDirection(__ToCameraDirection(direction));
    return true;
}

void CPythonPlayer::SetAttackKeyState(bool pressed) {
    CInstanceBase* main = GetMainInstancePtr();
    // A press in fishing mode fishes instead and leaves the attack-key flag unchanged.
    if (pressed && main && main->IsFishingMode()) {
        __DoFishing();
        return;
    }
    m_isAttackKeyDown = pressed;
}

// ---------------------------------------------------------------------------------------------
// Attacks

// An attack in the direction of the instance.
void CPythonPlayer::__AttackToInstance(CInstanceBase& main, CInstanceBase& target) { main.TurnToInstance(target); }

void CPythonPlayer::ComboAttack() {
    if (m_isOpenPrivateShop || !__CanAttack()) return;
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return;
    if (main->IsBowMode()) {
        // A bow attack uses the current living target, or else the picked one, and refuses with
        // NEED_TARGET when neither exists.
        CInstanceBase* target = GetAliveTargetInstancePtr();
        if (!target) {
            SelectPickedTarget();
            target = GetAliveTargetInstancePtr();
        }
        if (!target) {
            __NotifyRefusal("OnCannotUseSkill", "NEED_TARGET");
            return;
        }
        if (!__CanShot(*main, *target)) return;
        // An out-of-range bow target is reserved so the frame update can walk into range.
        if (!main->IsWithinAttackDistance(*target)) {
            m_reservationKind = RESERVATION_ATTACK;
            m_reservedInstanceVid = target->GetVirtualID();
            return;
        }
        if (!main->IsAttackableInstance(*target)) return;
        main->LookAtInstance(*target);
        __AttackToInstance(*main, *target);
        return;
    }
    float direction = 0.0f;
    // Without a bow, held arrow keys aim the attack in the walking direction, turned by the camera
    // like a walk.
    if (m_isDirectionWalking && __GetKeyDirection(m_directionKeys[DIR_LEFT], m_directionKeys[DIR_RIGHT],
                                                  m_directionKeys[DIR_UP], m_directionKeys[DIR_DOWN], &direction)) {
        main->InputAttack(__ToCameraDirection(direction));
        return;
    }
    // On horseback in hand mode there is no forward attack.
    if (main->IsMountingHorse() && main->IsHandMode()) return;
    main->InputAttackForward();
}

// ---------------------------------------------------------------------------------------------
// Ground items, emotions, fishing

void CPythonPlayer::SendClickItemPacket(uint32_t itemVid) {
    CPythonItem* items = GroundItems();
    const char* owner = nullptr;
    // Observer mode never picks up, and an item without ownership data sends nothing.
    if (m_isObserverMode || !items || !items->GetOwnership(itemVid, &owner)) return;
    // An item with no owner, or owned by this character, is picked up directly.
    if (owner && owner[0] && m_name != owner) {
        const uint32_t vnum = items->GetGroundItemVnum(itemVid);
        CItemData* data = nullptr;
        CItemManager* table = CItemManager::InstancePtr();
        if (!table || !table->GetItemDataPointer(vnum, &data) || !data) {
            TraceFormat("CPythonPlayer::SendClickItemPacket(dwIID=%d) : Non-exist item.", itemVid);
            return;
        }
        // Another owner's item needs that owner in the party and none of the kAntiFlagDropOrGive
        // bits on the item. Otherwise the game window is told and nothing is sent.
        if (!IsPartyMemberByName(owner) || data->IsAntiFlag(kAntiFlagDropOrGive)) {
            if (m_gameWindow.Get()) __RunGameWindowMethod("OnCannotPickItem", BuildEmptyArgs());
            return;
        }
    }
    if (IGameSenders* senders = Senders()) senders->SendItemPickUpPacket(itemVid);
}

void CPythonPlayer::PickCloseItem() {
    CInstanceBase* main = GetMainInstancePtr();
    CPythonItem* items = GroundItems();
    if (!main || !items) return;
    const D3DXVECTOR3 position = main->GetPixelPosition();
    // The search reaches kRidingPickRadius on horseback and kPickRadius on foot.
    const float radius = main->IsMountingHorse() ? kRidingPickRadius : kPickRadius;
    uint32_t itemVid = 0;
    if (items->GetCloseItem(D3DXVECTOR2(position.x, position.y), &itemVid, static_cast<uint32_t>(radius)))
        SendClickItemPacket(itemVid);
}

void CPythonPlayer::PickCloseItemVector() {
    CInstanceBase* main = GetMainInstancePtr();
    CPythonItem* items = GroundItems();
    if (!main || !items) return;
    const D3DXVECTOR3 position = main->GetPixelPosition();
    std::vector<uint32_t> vids;
    items->GetCloseItemVector(main->GetNameString(), D3DXVECTOR2(position.x, position.y), vids);
    // Every item found goes through the same ownership checks as a single click.
    for (uint32_t vid : vids) SendClickItemPacket(vid);
}

void CPythonPlayer::ActEmotion(uint32_t) {
    CInstanceBase* target = GetAliveTargetInstancePtr();
    if (!target) {
        __NotifyRefusal("OnCannotShotError", "NEED_TARGET");
        return;
    }
    // The emotion index is not used: the same chat command with the target's name is sent for any
    // value.
    const std::string text = "/kiss " + target->GetNameString();
    if (IGameSenders* senders = Senders()) senders->SendChatPacket(text.c_str(), 0);
}

bool CPythonPlayer::__TryCancelFishing() {
    CInstanceBase* main = GetMainInstancePtr();
    if (!main || !main->IsFishing()) return false;
    const uint32_t now = TimerMilliseconds();
    // Cancels are spaced by kFishingCancelPeriod, and zero means none yet. With a cancel at 1000,
    // a key at 1300 returns false and acts normally, while one at 1600 sends another cancel.
    if (m_lastFishingCancelTime != 0 && now - m_lastFishingCancelTime < kFishingCancelPeriod) return false;
    m_lastFishingCancelTime = now;
    if (IGameSenders* senders = Senders()) senders->SendFishingPacket(0);
    return true;
}

void CPythonPlayer::__DoFishing() {
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return;
    // While already fishing, the key sends 0, the same message a cancel sends.
    if (main->IsFishing()) {
        if (IGameSenders* senders = Senders()) senders->SendFishingPacket(0);
        return;
    }
    if (!main->CanMove()) return;
    int32_t rotation = 0;
    // Otherwise a fishing rotation, when one is found, starts fishing at that rotation. When none
    // is found, the game window is told of a wrong place.
    if (main->GetFishingRot(&rotation)) {
        if (IGameSenders* senders = Senders()) senders->SendFishingPacket(rotation);
        return;
    }
    if (m_gameWindow.Get()) __RunGameWindowMethod("OnFishingWrongPlace", BuildEmptyArgs());
}
