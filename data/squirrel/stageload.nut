// The stage script: run at every stage load, in a fresh machine, before the map is read.
// It loads the pictures and sounds, sets up the chip collision and registers every object
// template of the game. ::mapID is the stage being loaded (1 the field, 2 the tower, 3 the
// arena).
//
// Callbacks run with the action record as `this`, so everything global is reached with `::`.

print("stageload.nut: stage " + ::mapID + "\n");

// ---------------------------------------------------------------- shared state of the stage

::G <- {
    lives = 3,
    coins = 0,
    stomps = 0,
    onLift = 0,          // frames since a lift last carried the player, counted down
    charge = 0,          // frames the shoot button has been held
    bossHits = 0,        // hits the boss can still take, 0 when there is none
    bossMaxHits = 8,
    safe = null,         // where the player comes back after a fall
    seed = 12345 + ::mapID,
    mapHeight = [0, 480, 1920, 480][::mapID < 4 ? ::mapID : 0],
    font = null,
    big = null,
};

// A small generator of our own: sparks look random, but a run is the same every time.
function Rand(n) {
    ::G.seed = (::G.seed * 1103515245 + 12345) & 0x7FFFFFFF;
    return (::G.seed >> 8) % n;
}

function Pt(x, y) {
    return SPoint2DF.ctor(x, y);
}

function Facing(o) {
    return (o.Dir & DIR_LEFT) ? -1 : 1;
}

// ---------------------------------------------------------------- pictures

::Tex <- My.CTextureInterface();
{
    local plain = STextureState();
    ::Tex.CreateTexture("sprites.png", plain)
        .Regist("vesker", 50500, 0, 0, 32, 32)
        .Regist("slash", 50600, SRectSL.ctor(192, 0, 48, 32))
        .Regist("walker", 50300, 0, 32, 32, 32)
        .Regist("turret", 50300, SRectSL.ctor(96, 32, 32, 32))
        .Regist("bullet", 50700, 128, 32, 16, 16)
        .Regist("shot", 50700, SRectSL.ctor(144, 32, 16, 16))
        .Regist("shot_big", 50700, 160, 32, 32, 32)
        .Regist("spark", 50800, SRectSL.ctor(192, 32, 8, 8))
        .Regist("ember", 50800, 200, 32, 8, 8)
        .Regist("mote", 50800, SRectSL.ctor(208, 32, 8, 8))
        .Regist("coin", 50200, 224, 32, 16, 16)
        .Regist("lift", 50100, SRectSL.ctor(0, 64, 64, 16))
        .Regist("spike", 50100, 64, 64, 32, 16)
        .Regist("heart", 50200, SRectSL.ctor(64, 80, 16, 16))
        .Regist("goal", 50100, 96, 64, 32, 64)
        .Regist("pendulum", 50400, SRectSL.ctor(128, 64, 32, 128))
        .Regist("orbiter", 50350, 160, 64, 24, 24)
        .Regist("boss", 50350, SRectSL.ctor(192, 64, 96, 96))
        .Regist("crusher", 50400, 0, 128, 64, 64);
    // The shutter of the locked room is a brick of the chip sheet, drawn behind the map while
    // it is open inside the wall.
    ::Tex.CreateTexture("chip_main.png", plain).Regist("shutter", 45000, 13 * 32, 0, 32, 32);

    // The HUD is a bitmap whose magenta is keyed out.
    local keyed = STextureState();
    keyed.ColorKey = SColor.ctor(1.0, 0.0, 1.0, 1.0);
    ::Tex.CreateTexture("hud.bmp", keyed)
        .Regist("hud_heart", 80000, 0, 0, 16, 16)
        .Regist("hud_heart_off", 80000, SRectSL.ctor(16, 0, 16, 16))
        .Regist("hud_coin", 80000, 32, 0, 16, 16)
        .Regist("hud_gauge_off", 80000, SRectSL.ctor(48, 0, 16, 16))
        .Regist("hud_gauge_on", 80000, 64, 0, 16, 16)
        .Regist("hud_panel", 79000, SRectSL.ctor(0, 16, 200, 40))
        .Regist("hud_bar", 79000, 0, 56, 200, 8)
        .Regist("hud_bar_cell", 80000, SRectSL.ctor(208, 0, 8, 8));
}

// ---------------------------------------------------------------- fonts (made by init.nut)

{
    local fonts = My.CFontInterface();
    ::G.font = fonts.Find("hud");
    if (::G.font.Priority == 0) ::G.font = fonts.Find("");
    ::G.big = fonts.Find("hud_big");
    if (::G.big.Priority == 0) ::G.big = fonts.Find("title");
}

// ---------------------------------------------------------------- sounds

::Xa <- My.CXAudio();
::Se <- {};
{
    // Music streams from its file and loops from the end of its intro (a byte offset).
    local music = SSoundInfo();
    music.Type = SOUND_TYPE_BGM;
    music.Volume = 0.7;
    music.LoopCount = -1;
    music.LoopLength = 0;
    local songs = [["bgm_field.wav", 144000], ["bgm_tower.wav", 168000], ["bgm_boss.wav", 126000]];
    local song = songs[(::mapID - 1) % 3];
    music.LoopBegin = song[1];
    ::Xa.LoadFile("bgm", song[0], music, false);

    // The effects are cut from one bank, half a second (11025 samples) apart.
    local bank = ["jump", "shot", "charge_shot", "coin", "stomp", "hurt", "sword", "boss_hit",
                  "enemy_shot", "power_up", "explosion"];
    foreach (i, name in bank) {
        local se = SSoundInfo();
        se.Type = SOUND_TYPE_SE;
        se.Volume = 0.8;
        se.PlayBegin = i * 11025;
        se.PlayLength = 11025;
        ::Xa.LoadFile(name, "se_bank.wav", se, true);
        ::Se[name] <- ::Xa.Find(name);
    }

    local hum = SSoundInfo();
    hum.Type = SOUND_TYPE_SE;
    hum.Volume = 0.5;
    hum.LoopCount = LOOP_INFINITE;
    ::Xa.LoadFile("charge", "se_charge.wav", hum, true);
    ::Se.charge <- ::Xa.Find("charge");

    // The game plays this one itself when a stage is cleared.
    local jingle = SSoundInfo();
    jingle.Type = SOUND_TYPE_SE;
    jingle.Volume = 0.9;
    ::Xa.LoadFile("stageClear", "jingle_clear.wav", jingle, true);

    ::Xa.Find("bgm").Play();
}

function Play(name) {
    ::Se[name].Play();
}

// ---------------------------------------------------------------- chip collision

{
    local map = StageMap();
    map.NewCollsionData();
    //                   id enabled side left top right bottom
    map.AddCollisionData(1, 1, 15, 0, 0, 32, 32);  // solid
    map.AddCollisionData(2, 1, DIR_DOWN, 0, 0, 32, 8);  // a plank: a floor passed from below
    map.AddCollisionData(3, 1, 15, 0, 16, 32, 32);  // half slab
    map.AddCollisionData(4, 1, DIR_LEFT | DIR_RIGHT, 8, 0, 24, 32);  // fence: a wall only
    map.AddCollisionData(5, 1, DIR_UP, 0, 0, 32, 12);  // grate: a ceiling only
    map.AddCollisionData(6, 1, 15, 0, 0, 32, 32);  // the invisible wall of the empty cells
    // (row, column) of the main sheet
    foreach (cell in [[0, 2], [0, 3], [0, 4], [0, 9], [0, 10], [0, 11], [0, 12], [0, 13], [0, 14],
                      [1, 2], [1, 3], [1, 4]])
        map.AttachCollisionData(1, cell[0], cell[1]);
    map.AttachCollisionData(2, 0, 5);
    map.AttachCollisionData(3, 0, 6);
    map.AttachCollisionData(4, 0, 7);
    map.AttachCollisionData(5, 0, 8);
    map.AttachCollisionData(6, 0, 0);
    map.AttachCollisionData(6, 0, 1);
}

// ---------------------------------------------------------------- helpers for templates

::Reg <- GameObject.CRegister();

// Object types: what the details aim at.
const T_PLAYER = 1;
const T_ENEMY = 2;
const T_ITEM = 4;
const T_BULLET = 8;
const T_HAZARD = 16;   // solids that strike what they push
const T_GOAL = 32;

function Rect(sx, sy, ex, ey, flag, target, damage) {
    local d = GameObject.SColDetail.ctorRect(sx, sy, ex, ey);
    d.Flag = flag;
    d.Target = target;
    d.Damage = damage;
    return d;
}

function Circle(x, y, r, flag, target, damage) {
    local d = GameObject.SColDetail.ctorCircle(x, y, r);
    d.Flag = flag;
    d.Target = target;
    d.Damage = damage;
    return d;
}

// A template: a fresh record with a texture, its details, the death flags of its collision
// set (8: dies when pushed out, 0x10: dies when its push-out directions are set) and its
// callbacks.
function TemplateEx(name, type, texture, details, deathFlags, actions) {
    local p = GameObject.IObject();
    if (texture != null) p.Texture = texture;
    local col = p.Col;
    foreach (d in details) col.PushDetail(d);
    col.Flag = col.Flag | deathFlags;
    local act = p.Action;
    foreach (key, fn in actions) act[key] = fn;
    ::Reg.Regist(name, p, type);
}

function Template(name, type, texture, details, actions) {
    ::TemplateEx(name, type, texture, details, 0, actions);
}

function Sparks(pos, count, kind) {
    for (local i = 0; i < count; ++i) GameObject.CreateObjectFromName(kind, pos, 0);
}

// ---------------------------------------------------------------- the player

// Frames on the sprite sheet, by pose: stand, run, run, jump, hurt, swing.
const POSE_STAND = 0;
const POSE_JUMP = 96;
const POSE_HURT = 128;
const POSE_SWING = 160;

function PlayerDetails(o, swinging) {
    // Rebuilding the set forgets the invincibility, so it is carried over.
    local col = o.Col;
    local inv = col.InvincibleFrame;
    col.Clear();
    // The body: pushed by the map and by solids, hit by enemies; its Target lets the hazards'
    // solid details strike it when they push it.
    col.PushDetail(::Rect(-9, -13, 9, 16, ColFlag.ColMap | ColFlag.ColObj, T_HAZARD, 0));
    // Pickups and the Goal are reached by a detail that does no damage.
    col.PushDetail(::Circle(0, 2, 14, 0, T_ITEM | T_GOAL, 0));
    // The sword, drawn to the right and mirrored when the player faces left; it reaches from
    // above his head to below his belt, as its slash is drawn.
    if (swinging) col.PushDetail(::Rect(6, -20, 40, 14, 0, T_ENEMY | T_BULLET, 1));
    col.InversionDir = DIR_LEFT;
    col.InvincibleFrame = inv;
}

// Frames the player blinks, safe from further hits, after a hit. Every turret waits longer
// than this between its shots, so one turret takes one heart at a time.
const INVINCIBLE_FRAMES = 120;
// Frames the burst of a lost last heart stays on screen, with "MISS" over it, before the
// stage ends.
const DOWN_FRAMES = 60;

function PlayerInit(o) {
    o.Dir = DIR_RIGHT;
    o.Flag = 1;   // falling out of the map is handled below, not by the alive area
    o.SqParam = {run = 0, swing = 0, hurt = 0, shotWait = 0, down = 0};
    ::PlayerDetails(o, false);
}

// A hit never throws the player: on the ground he flinches where he stands (a throw could carry
// him over the edge of a pit), in the air he goes on the way he was going.
function PlayerHurt(o) {
    ::G.lives -= 1;
    ::Play("hurt");
    o.HP = o.MaxHP;
    o.Col.InvincibleFrame = INVINCIBLE_FRAMES;
    o.SqParam.hurt = 20;
    if (o.ColDir & DIR_DOWN) {
        o.Speed.X = 0.0;
        // a lift moves on under a hop, so on a lift he only flinches
        if (::G.onLift == 0) o.Speed.Y = -3.0;
    }
    ::Sparks(o.Pos, 6, "Ember");
    if (::G.lives <= 0) {
        ::Sparks(o.Pos, 16, "Spark");
        ::PlayerDown(o);
    }
}

// The last heart is gone: the player bursts and is gone from play; the stage ends when the
// burst is over.
function PlayerDown(o) {
    local s = o.SqParam;
    s.down = DOWN_FRAMES;
    s.swing = 0;
    o.Col.Clear();   // nothing touches him any more, nor does he reach a gate or the Goal
    o.Speed.Set(0.0);
    o.Color.a = 0.0;
    ::Se.charge.Stop();
}

function PlayerMove(o) {
    local pad = ::Pad;
    local s = o.SqParam;
    local grounded = (o.ColDir & DIR_DOWN) != 0;

    if (s.down > 0) {
        o.Speed.Set(0.0);
        if (--s.down == 0) o.Valid = false;
        return;
    }
    // Hits empty HP; each one costs a life.
    if (o.HP <= 0) ::PlayerHurt(o);
    if (s.down == 0 && o.Pos.Y > ::G.mapHeight + 48) {
        ::PlayerHurt(o);
        if (s.down == 0 && ::G.safe != null) {
            o.Pos.Set(::G.safe.X, ::G.safe.Y - 8);
            o.Speed.Set(0.0);
        }
    }
    if (s.down > 0) return;
    // A lift moves on, so only the ground is a safe place to come back to.
    if (::G.onLift > 0) ::G.onLift -= 1;
    else if (grounded && o.Speed.Y >= 0) ::G.safe = ::Pt(o.Pos.X, o.Pos.Y);

    // Running.
    local want = 0.0;
    if (s.hurt > 0) {
        s.hurt -= 1;
    } else {
        if (pad.IsHold(PAD_DIR_LEFT)) {
            want = -3.0;
            o.Dir = DIR_LEFT;
        }
        if (pad.IsHold(PAD_DIR_RIGHT)) {
            want = 3.0;
            o.Dir = DIR_RIGHT;
        }
        local accel = grounded ? 0.5 : 0.3;
        if (o.Speed.X < want) o.Speed.X = (o.Speed.X + accel < want) ? o.Speed.X + accel : want;
        if (o.Speed.X > want) o.Speed.X = (o.Speed.X - accel > want) ? o.Speed.X - accel : want;
    }
    if (o.ColDir & (DIR_LEFT | DIR_RIGHT)) o.Speed.X = want * 0.5;

    // Jumping: a press leaves the ground; holding the button keeps gravity low while rising.
    if (grounded && o.Speed.Y > 0) o.Speed.Y = 2.0;
    if (grounded && s.hurt == 0 && pad.IsPush(PAD_BUTTON_DECIDE)) {
        o.Speed.Y = -8.4;
        ::Play("jump");
    }
    if ((o.ColDir & DIR_UP) && o.Speed.Y < 0) o.Speed.Y = 0.0;
    local rising = o.Speed.Y < 0 && pad.IsHold(PAD_BUTTON_DECIDE);
    if (!grounded || o.Speed.Y < 0) o.Speed.Y += rising ? 0.3 : 0.6;
    if (o.Speed.Y > 8.0) o.Speed.Y = 8.0;

    // Shooting: a tap fires a shot, a held button charges a bigger one.
    if (s.shotWait > 0) s.shotWait -= 1;
    if (pad.IsPush(PAD_BUTTON_02) && s.shotWait == 0) {
        GameObject.CreateObjectFromName("Shot", ::Pt(o.Pos.X + 14 * ::Facing(o), o.Pos.Y), o.Dir);
        ::Play("shot");
        s.shotWait = 8;
    }
    if (pad.IsHold(PAD_BUTTON_02)) {
        o.ChargeMP += 1;
        if (o.ChargeMP == 15) ::Se.charge.Play();
        if (o.ChargeMP > 15 && o.ChargeMP % 4 == 0) GameObject.CreateObjectFromName("Mote", o.Pos, 0);
    } else {
        if (o.ChargeMP >= 45) {
            GameObject.CreateObjectFromName("ShotBig", ::Pt(o.Pos.X + 18 * ::Facing(o), o.Pos.Y), o.Dir);
            ::Play("charge_shot");
        }
        if (o.ChargeMP >= 15) ::Se.charge.Stop();
        o.ChargeMP = 0;
    }
    ::G.charge = o.ChargeMP;

    // The sword: a swing lasts twelve frames; its detail exists only while it lasts.
    if (s.swing == 0 && pad.IsPush(PAD_BUTTON_04)) {
        s.swing = 12;
        ::PlayerDetails(o, true);
        ::Play("sword");
    } else if (s.swing > 0) {
        s.swing -= 1;
        if (s.swing == 0) ::PlayerDetails(o, false);
    }

    // The picture.
    o.Turn.X = (o.Dir & DIR_LEFT) != 0;
    local frame = POSE_STAND;
    if (s.hurt > 0) frame = POSE_HURT;
    else if (s.swing > 0) frame = POSE_SWING;
    else if (!grounded) frame = POSE_JUMP;
    else if (want != 0) {
        s.run += 1;
        frame = 32 + ((s.run / 6) % 2) * 32;
    }
    o.Src.X = frame;
}

function PlayerDraw(o) {
    // Before the stage starts the player only falls; keep that fall from gathering speed.
    if ((o.ColDir & DIR_DOWN) && o.Speed.Y > 2.0) o.Speed.Y = 2.0;
    if (o.SqParam.swing > 0) {
        local slash = ::Tex.Find("slash");
        local f = ::Facing(o);
        local src = slash.Src;
        local x = o.Dst.X + 8 * f;  // a negative scale mirrors about the left edge
        slash.Draw(src, ::Pt(x, o.Dst.Y - 16), slash.Priority, ::Pt(1.0 * f, 1.0), SColor.ctor(1, 1, 1, 0.4 + o.SqParam.swing * 0.05), AB_ADD);
    }
}

// The player's details hit: the sword strikes (the rule has already emptied the victim's HP),
// the pickup detail collects.
function PlayerCol(me, victim, mine, theirs) {
    local type = victim.ObjectType;
    if (type & T_GOAL) {
        if (!::stageClear) {
            ::stageClear = true;
            ::Sparks(victim.Pos, 20, "Spark");
        }
    } else if (type & T_ITEM) {
        if (victim.Name == "Coin") {
            ::G.coins += 1;
            ::Play("coin");
            if (::G.coins % 50 == 0) ::G.lives += 1;
        } else if (victim.Name == "Heart") {
            if (::G.lives < 5) ::G.lives += 1;
            ::Play("power_up");
        }
        ::Sparks(victim.Pos, 4, "Spark");
        victim.Valid = false;
    }
}

::Template("PlayerVesker", T_PLAYER, "vesker", [],
           {Init = PlayerInit, Move = PlayerMove, Draw = PlayerDraw, Col = PlayerCol});

// ---------------------------------------------------------------- shots and bullets

function ShotInit(o) {
    o.Speed.X = 7.0 * ::Facing(o);
    o.Turn.X = (o.Dir & DIR_LEFT) != 0;
}

// A shot stops at the first enemy it hurts; a charged one goes through.
function ShotCol(me, victim, mine, theirs) {
    if (me.Name == "Shot") me.Valid = false;
}

function ShotMove(o) {
    if (o.HP <= 0) o.Valid = false;
}

{
    // Shots die when the map pushes them (0x10: any push-out direction at the draw step).
    local flag = ColFlag.ColMap;
    ::TemplateEx("Shot", 0, "shot", [::Rect(-5, -5, 5, 5, flag, T_ENEMY | T_BULLET, 1)], 0x10,
                 {Init = ShotInit, Move = ShotMove, Col = ShotCol});
    local big = [::Rect(-8, -8, 8, 8, flag, 0, 0), ::Circle(0, 0, 13, 0, T_ENEMY | T_BULLET, 3)];
    ::TemplateEx("ShotBig", 0, "shot_big", big, 0x10, {Init = ShotInit, Move = ShotMove, Col = ShotCol});
}

// Bullets aim at the player when they are made; they die when anything pushes them (flag 8).
function BulletInit(o) {
    local p = GameObject.GetPlayer();
    local dx = 0.0, dy = 1.0;
    if (p.Valid) {
        dx = p.Pos.X - o.Pos.X;
        dy = p.Pos.Y - o.Pos.Y;
    }
    local len = sqrt(dx * dx + dy * dy);
    if (len < 1) len = 1;
    o.Speed.Set(dx / len * 3.0, dy / len * 3.0);
}

function BulletMove(o) {
    if (o.HP <= 0) {
        o.Valid = false;
        ::Sparks(o.Pos, 2, "Ember");
    }
}

function BulletCol(me, victim, mine, theirs) {
    me.Valid = false;
}

::TemplateEx("Bullet", T_BULLET, "bullet",
             [::Rect(-4, -4, 4, 4, ColFlag.ColMap | ColFlag.ColObj, 0, 0), ::Circle(0, 0, 5, 0, T_PLAYER, 1)], 8,
             {Init = BulletInit, Move = BulletMove, Col = BulletCol});

// ---------------------------------------------------------------- sparks

function SparkInit(o) {
    o.Speed.Set((::Rand(200) - 100) * 0.04, (::Rand(200) - 140) * 0.04);
    o.BlendMode = AB_ADD;
    o.SqParam = 18 + ::Rand(14);
}

function SparkMove(o) {
    o.Speed.Y += 0.15;
    o.SqParam -= 1;
    o.Color.a = o.SqParam / 30.0;
    if (o.SqParam <= 0) o.Valid = false;
}

function MoteInit(o) {
    local a = ::Rand(628) * 0.01;
    o.Pos.Set(o.Pos.X + cos(a) * 20, o.Pos.Y + sin(a) * 20);
    o.BlendMode = AB_ADD;
    o.SqParam = 12;
}

function MoteMove(o) {
    local p = GameObject.GetPlayer();
    if (p.Valid) o.Speed.Set((p.Pos.X - o.Pos.X) * 0.15, (p.Pos.Y - o.Pos.Y) * 0.15);
    o.SqParam -= 1;
    if (o.SqParam <= 0) o.Valid = false;
}

::Template("Spark", 0, "spark", [], {Init = SparkInit, Move = SparkMove});
::Template("Ember", 0, "ember", [], {Init = SparkInit, Move = SparkMove});
::Template("Mote", 0, "mote", [], {Init = MoteInit, Move = MoteMove});

// ---------------------------------------------------------------- enemies

// Walkers patrol their floor: a wall, the edge of the floor or the player turns them. Landing
// on one (its solid detail pushes the player up) flattens it; touching it from the side hurts.
function WalkerInit(o) {
    if (o.Dir == 0) o.Dir = DIR_LEFT;
    o.SqParam = {t = 0, killed = false};
}

function WalkerTurn(o) {
    o.Dir = (o.Dir & DIR_LEFT) ? DIR_RIGHT : DIR_LEFT;
}

// The map's push-out marks where the floor under a walker lies (cells below-left 1, below 2,
// below-right 4): a floor that is only behind it means its front has passed the edge.
function WalkerAtEdge(o) {
    if (!(o.ColDir & DIR_DOWN)) return false;
    local below = o.ColMat & 7;
    return (o.Dir & DIR_LEFT) ? below == 4 : below == 1;
}

function WalkerMove(o) {
    local s = o.SqParam;
    if (o.HP <= 0 && !s.killed) {
        s.killed = true;
        o.Valid = false;
        return;
    }
    local wall = o.ColDir & ((o.Dir & DIR_LEFT) ? DIR_LEFT : DIR_RIGHT);
    if (wall || ::WalkerAtEdge(o)) ::WalkerTurn(o);
    o.Speed.X = 0.8 * ::Facing(o);
    if (o.ColDir & DIR_DOWN) o.Speed.Y = 1.0;
    else o.Speed.Y = (o.Speed.Y + 0.5 < 6) ? o.Speed.Y + 0.5 : 6.0;
    s.t += 1;
    o.Src.X = ((s.t / 12) % 2) * 32;
    o.Turn.X = (o.Dir & DIR_RIGHT) != 0;
}

// The walker is a solid: it stands in the player's way. It turns from him rather than shove him
// along, towards the edge of a pit.
function WalkerTreat(me, mover, sides) {
    if (mover.ObjectType != T_PLAYER || me.SqParam.killed) return;
    if (sides & DIR_DOWN) {
        me.SqParam.killed = true;
        me.Col.Valid = false;   // a flattened walker strikes no more in this frame
        me.Valid = false;
        mover.Speed.Y = -7.0;
        ::G.stomps += 1;
        ::Play("stomp");
    } else if (sides & (DIR_LEFT | DIR_RIGHT)) {
        local ahead = (me.Dir & DIR_LEFT) ? mover.Pos.X < me.Pos.X : mover.Pos.X > me.Pos.X;
        if (ahead) ::WalkerTurn(me);
    }
}

// Its sting turns it too, so that it walks away from the one it stung.
function WalkerCol(me, victim, mine, theirs) {
    local ahead = (me.Dir & DIR_LEFT) ? victim.Pos.X < me.Pos.X : victim.Pos.X > me.Pos.X;
    if (ahead) ::WalkerTurn(me);
}

function WalkerDead(o) {
    if (!o.SqParam.killed) return;
    ::Sparks(o.Pos, 8, "Spark");
    GameObject.CreateObjectFromName("Splat", o.Pos, o.Dir);
}

::Template("Walker", T_ENEMY, "walker",
           [::Rect(-13, -8, 13, 16, ColFlag.TreatMap, 0, 0),
            ::Rect(-11, -10, 11, 16, ColFlag.ColMap | ColFlag.ColObj, 0, 0),
            ::Rect(-10, -2, 10, 14, 0, T_PLAYER, 1)],
           {Init = WalkerInit, Move = WalkerMove, Dead = WalkerDead, Col = WalkerCol, ColTreatMap = WalkerTreat});

// What is left of a flattened walker, for a moment.
function SplatInit(o) {
    o.Src.X = 64;
    o.SqParam = 30;
}

function SplatMove(o) {
    o.SqParam -= 1;
    o.Color.a = o.SqParam / 30.0;
    if (o.SqParam <= 0) o.Valid = false;
}

::Template("Splat", 0, "walker", [], {Init = SplatInit, Move = SplatMove});

// Turrets fire at the player when it comes near, every L0 frames (150 without); no turret fires
// again while the player still blinks from its last hit.
function TurretInit(o) {
    o.SqParam = {t = 30, killed = false};
}

function TurretMove(o) {
    if (o.HP <= 0) {
        o.SqParam.killed = true;
        o.Valid = false;
        return;
    }
    local wait = o.FreeParam.L0 > INVINCIBLE_FRAMES ? o.FreeParam.L0 : 150;
    local p = GameObject.GetPlayer();
    o.SqParam.t -= 1;
    if (o.SqParam.t <= 0) {
        o.SqParam.t = wait;
        if (p.Valid && fabs(p.Pos.X - o.Pos.X) < 360 && fabs(p.Pos.Y - o.Pos.Y) < 260) {
            GameObject.CreateObjectFromName("Bullet", ::Pt(o.Pos.X, o.Pos.Y - 4), 0);
            ::Play("enemy_shot");
        }
    }
}

function TurretDead(o) {
    if (o.SqParam.killed) ::Sparks(o.Pos, 10, "Ember");
}

::Template("Turret", T_ENEMY, "turret",
           [::Rect(-12, -10, 12, 16, ColFlag.ColObj, 0, 0), ::Rect(-10, -6, 10, 14, 0, T_PLAYER, 1)],
           {Init = TurretInit, Move = TurretMove, Dead = TurretDead});

// ---------------------------------------------------------------- items and the goal

function CoinMove(o) {
    if (o.SqParam == null) o.SqParam = ::Rand(24);
    o.SqParam += 1;
    local f = (o.SqParam / 6) % 4;
    o.Src.X = 224 + f * 16;
}

::Template("Coin", T_ITEM, "coin", [::Circle(0, 0, 7, ColFlag.ColObj, 0, 0)], {Move = CoinMove});
::Template("Heart", T_ITEM, "heart", [::Circle(0, 0, 7, ColFlag.ColObj, 0, 0)], {});

function GoalMove(o) {
    if (o.SqParam == null) o.SqParam = 0;
    o.SqParam += 1;
    if (o.SqParam % 20 == 0) GameObject.CreateObjectFromName("Mote", ::Pt(o.Pos.X + 4, o.Pos.Y - 20), 0);
}

::Template("Goal", T_GOAL, "goal", [::Rect(-10, -30, 12, 32, ColFlag.ColObj, 0, 0)], {Move = GoalMove});

// The heads-up display: no picture of its own; its Draw callback draws with the font and the
// HUD bitmap.
function HudInit(o) {
    o.SqParam = {
        heart = ::Tex.Find("hud_heart"), off = ::Tex.Find("hud_heart_off"), coin = ::Tex.Find("hud_coin"),
        gaugeOff = ::Tex.Find("hud_gauge_off"), gaugeOn = ::Tex.Find("hud_gauge_on"),
        panel = ::Tex.Find("hud_panel"), bar = ::Tex.Find("hud_bar"), cell = ::Tex.Find("hud_bar_cell"),
        one = ::Pt(1.0, 1.0), white = SColor.ctor(1, 1, 1, 1), shadow = SColor.ctor(0, 0, 0, 0.6),
        names = ["", "THE FIELD", "THE TOWER", "THE ARENA"],
        clear = SColor.ctor(1.0, 0.85, 0.3, 1.0), miss = SColor.ctor(1.0, 0.4, 0.35, 1.0),
        t = 0,
    };
}

function HudDraw(o) {
    local h = o.SqParam;
    h.t += 1;
    local panel = h.panel;
    panel.Draw(panel.Src, ::Pt(8, 8), panel.Priority, h.one, h.white, AB_BLEND);
    for (local i = 0; i < 5; ++i) {
        local icon = i < ::G.lives ? h.heart : h.off;
        if (i >= 3 && i >= ::G.lives) continue;
        icon.Draw(icon.Src, ::Pt(16 + i * 18, 14), icon.Priority, h.one, h.white, AB_BLEND);
    }
    h.coin.Draw(h.coin.Src, ::Pt(16, 34), h.coin.Priority, h.one, h.white, AB_BLEND);
    ::G.font.Draw("x " + ::G.coins, ::Pt(36, 32), 80500, h.white, AB_BLEND);
    for (local i = 0; i < 3; ++i) {
        local cell = ::G.charge >= 15 * (i + 1) ? h.gaugeOn : h.gaugeOff;
        cell.Draw(cell.Src, ::Pt(140 + i * 18, 14), cell.Priority, h.one, h.white, AB_BLEND);
    }
    if (h.t < 150) {
        local name = h.names[::mapID < 4 ? ::mapID : 0];
        ::G.big.Draw(name, ::Pt(222, 202), 80500, h.shadow, AB_BLEND);
        ::G.big.Draw(name, ::Pt(220, 200), 80600, SColor.ctor(1, 0.95, 0.7, h.t < 120 ? 1 : (150 - h.t) / 30.0), AB_BLEND);
    }
    // How the stage ended, over the scene until the end fade has covered it.
    local ending = null, colour = null, x = 0;
    if (::stageClear) {
        ending = "STAGE CLEAR";
        colour = h.clear;
        x = 221;
    } else if (::G.lives <= 0) {
        ending = "MISS";
        colour = h.miss;
        x = 284;
    }
    if (ending != null) {
        ::G.big.Draw(ending, ::Pt(x + 2, 222), 80500, h.shadow, AB_BLEND);
        ::G.big.Draw(ending, ::Pt(x, 220), 80600, colour, AB_BLEND);
    }
    if (::G.bossHits > 0) {
        h.bar.Draw(h.bar.Src, ::Pt(220, 450), h.bar.Priority, h.one, h.white, AB_BLEND);
        for (local i = 0; i < ::G.bossHits; ++i)
            h.cell.Draw(h.cell.Src, ::Pt(222 + i * 24, 450), h.cell.Priority, ::Pt(3.0, 0.75), h.white, AB_BLEND);
    }
}

::Template("Hud", 0, null, [], {Init = HudInit, Draw = HudDraw});

// ---------------------------------------------------------------- lifts, hazards, the shutter

// A lift travels L0 pixels and back at F0 pixels a frame (1 without): to the right for
// "LiftH", up for "LiftV". What stands on it goes along.
function LiftInit(o) {
    local range = o.FreeParam.L0 > 0 ? o.FreeParam.L0 : 128;
    local speed = o.FreeParam.F0 > 0 ? o.FreeParam.F0 : 1.0;
    o.SqParam = {x = o.Pos.X, y = o.Pos.Y, range = range, speed = speed, vertical = o.Name == "LiftV",
                 wait = 0, dir = 1};
}

// The lift rests for a moment at each end, so that what rides it can step off.
function LiftMove(o) {
    local s = o.SqParam;
    local at = s.vertical ? s.y - o.Pos.Y : o.Pos.X - s.x;  // how far along its way
    if (s.wait > 0) {
        s.wait -= 1;
        o.Speed.Set(0.0);
        return;
    }
    if (s.dir > 0 && at >= s.range) {
        s.dir = -1;
        s.wait = 40;
    } else if (s.dir < 0 && at <= 0) {
        s.dir = 1;
        s.wait = 40;
    }
    local v = s.wait > 0 ? 0.0 : s.speed * s.dir;
    if (s.vertical) o.Speed.Set(0.0, -v);
    else o.Speed.Set(v, 0.0);
}

function LiftTreat(me, mover, sides) {
    if (!(sides & DIR_DOWN)) return;
    mover.Pos.X += me.Speed.X;
    if (mover.ObjectType == T_PLAYER) ::G.onLift = 3;
}

{
    local lift = [::Rect(-32, -8, 32, 8, ColFlag.TreatMap | ColFlag.ColMap, 0, 0)];
    local acts = {Init = LiftInit, Move = LiftMove, ColTreatMap = LiftTreat};
    ::Template("LiftH", 0, "lift", lift, acts);
    ::Template("LiftV", 0, "lift", lift, acts);
}

// Spikes hurt what touches them; ceiling spikes are the same picture upside down.
function SpikeCeilInit(o) {
    o.Turn.Y = true;
}

::Template("SpikeFloor", 0, "spike", [::Rect(-14, -6, 14, 8, 0, T_PLAYER, 1)], {});
::Template("SpikeCeil", 0, "spike", [::Rect(-14, -8, 14, 6, 0, T_PLAYER, 1)], {Init = SpikeCeilInit});

// The crusher waits, drops L0 pixels, rests and climbs back. It is a solid whose detail can
// strike: whatever it pushes out gets hit.
function CrusherInit(o) {
    o.SqParam = {top = o.Pos.Y, drop = o.FreeParam.L0 > 0 ? o.FreeParam.L0 : 224, wait = 60, state = 0};
}

function CrusherMove(o) {
    local s = o.SqParam;
    if (s.state == 0) {
        o.Speed.Y = 0.0;
        if (--s.wait <= 0) s.state = 1;
    } else if (s.state == 1) {
        o.Speed.Y = 8.0;
        if (o.Pos.Y + 8 >= s.top + s.drop) {
            o.Speed.Y = s.top + s.drop - o.Pos.Y;
            s.state = 2;
            s.wait = 40;
            local p = GameObject.GetPlayer();
            if (p.Valid && fabs(p.Pos.X - o.Pos.X) < 400) ::Play("stomp");
        }
    } else if (s.state == 2) {
        o.Speed.Y = 0.0;
        if (--s.wait <= 0) s.state = 3;
    } else {
        o.Speed.Y = -1.5;
        if (o.Pos.Y - 1.5 <= s.top) {
            o.Speed.Y = s.top - o.Pos.Y;
            s.state = 0;
            s.wait = 50;
        }
    }
}

::Template("Crusher", T_HAZARD, "crusher",
           [::Rect(-32, -32, 32, 32, ColFlag.TreatMap | ColFlag.ColMap | ColFlag.ColObj, 0, 1)],
           {Init = CrusherInit, Move = CrusherMove});

// The pendulum swings about its pivot (its position): the picture and the circle detail at the
// ball turn with Angle. F0 is the swing in turns, F1 the speed.
function PendulumInit(o) {
    o.RotatePos.Set(0.0, -61.0);
    o.SqParam = {t = 0, amp = o.FreeParam.F0 > 0 ? o.FreeParam.F0 : 0.12, speed = o.FreeParam.F1 > 0 ? o.FreeParam.F1 : 0.04};
}

function PendulumMove(o) {
    local s = o.SqParam;
    s.t += 1;
    o.Angle = 0.75 + s.amp * sin(s.t * s.speed);
}

::Template("Pendulum", T_HAZARD, "pendulum", [::Circle(0, 100, 13, 0, T_PLAYER, 1)],
           {Init = PendulumInit, Move = PendulumMove});

// The shutter of the locked room drops behind the player once it is inside.
function ShutterInit(o) {
    o.Scale2D.Y = 2.0;
    o.SqParam = {closed = o.Pos.Y + 64, shut = false};
}

function ShutterMove(o) {
    local p = GameObject.GetPlayer();
    local s = o.SqParam;
    if (!s.shut && p.Valid && p.Pos.X > o.Pos.X + 64) {
        s.shut = true;
        ::Play("stomp");
    }
    o.Speed.Y = 0.0;
    if (s.shut && o.Pos.Y < s.closed) o.Speed.Y = (s.closed - o.Pos.Y < 4) ? s.closed - o.Pos.Y : 4.0;
}

::Template("Shutter", 0, "shutter", [::Rect(-16, -32, 16, 32, ColFlag.TreatMap, 0, 0)],
           {Init = ShutterInit, Move = ShutterMove});

// ---------------------------------------------------------------- the boss

// The boss floats over the arena with four orbiters linked to it as its children. It takes
// eight hits; each one empties its HP, which it fills again while it flashes. Beaten, it
// leaves the Goal. It floats low enough that a shot from the top of a jump off either plank
// meets it wherever it is, and it holds its fire until the player has found his feet.
const BOSS_ENTRANCE = 160;   // frames it takes to come down from above the screen
const BOSS_BOB = 20.0;       // how far it rises and sinks about its home
const BOSS_FIRST_VOLLEY = 180;   // frames after the entrance, counted once the player stands
const BOSS_VOLLEYS = 100;        // frames between volleys

function BossInit(o) {
    o.Flag = 1;
    o.SqParam = {t = 0, home = ::Pt(o.Pos.X, o.Pos.Y), hits = ::G.bossMaxHits, flash = 0, calm = 0};
    ::G.bossHits = ::G.bossMaxHits;
    o.Pos.Y = -80.0;
    for (local i = 0; i < 4; ++i) {
        local orb = GameObject.CreateObjectFromName("Orbiter", ::Pt(o.Pos.X, o.Pos.Y), 0);
        if (orb.Valid) o.Link.Link(orb);
    }
}

function BossMove(o) {
    local s = o.SqParam;
    s.t += 1;
    if (o.HP <= 0) {
        s.hits -= 1;
        ::G.bossHits = s.hits;
        o.HP = 1.0;
        o.Col.InvincibleFrame = 40;
        ::Play("boss_hit");
        ::Sparks(o.Pos, 6, "Ember");
        if (s.hits <= 0) {
            ::BossDefeated(o);
            return;
        }
    }
    if (s.t < BOSS_ENTRANCE) {
        // the entrance: down from above the screen
        o.Pos.Set(s.home.X, -80.0 + (s.home.Y + 80.0) * s.t / BOSS_ENTRANCE);
    } else {
        local u = s.t - BOSS_ENTRANCE;
        o.Pos.Set(s.home.X + 180.0 * sin(u * 0.015), s.home.Y + BOSS_BOB * sin(u * 0.043));
        // The player's push-outs of this frame come later: his last ones tell whether he stands.
        local p = GameObject.GetPlayer();
        if (s.calm > 0 || (p.Valid && (p.OldColDir & DIR_DOWN))) s.calm += 1;
        if (s.calm >= BOSS_FIRST_VOLLEY && (s.calm - BOSS_FIRST_VOLLEY) % BOSS_VOLLEYS == 0) {
            for (local i = -1; i <= 1; ++i)
                GameObject.CreateObjectFromName("Bullet", ::Pt(o.Pos.X + i * 30, o.Pos.Y + 30), 0);
            ::Play("enemy_shot");
        }
    }
    o.Src.X = o.Col.InvincibleFrame > 0 && (o.Col.InvincibleFrame / 4) % 2 ? 288 : 192;

    // The orbiters circle the boss: walk its children.
    local n = o.Link.ChildNum;
    local list = o.Link.Child;
    local i = 0;
    for (list.begin(); !list.is_end(); list.next()) {
        local a = s.t * 0.04 + i * 6.2831853 / n;
        list.get.Pos.Set(o.Pos.X + cos(a) * 70, o.Pos.Y + sin(a) * 56);
        ++i;
    }
}

function BossDefeated(o) {
    ::G.bossHits = 0;
    ::Play("explosion");
    ::Sparks(o.Pos, 30, "Spark");
    ::Sparks(o.Pos, 20, "Ember");
    // every orbiter still about goes with it, found by name
    local orbs = GameObject.ActiveObject("Orbiter");
    for (orbs.begin(); !orbs.is_end(); orbs.next()) orbs.get.Valid = false;
    o.Valid = false;
    GameObject.CreateObjectFromName("Goal", ::Pt(320, 352), 0);
}

::Template("Boss", T_ENEMY, "boss",
           [::Circle(0, 0, 38, ColFlag.ColObj, 0, 0), ::Circle(0, 4, 32, 0, T_PLAYER, 1)],
           {Init = BossInit, Move = BossMove});

function OrbiterInit(o) {
    o.Flag = 1;
}

function OrbiterMove(o) {
    if (o.HP <= 0) {
        ::Sparks(o.Pos, 6, "Ember");
        ::Play("boss_hit");
        o.Valid = false;
    }
}

::Template("Orbiter", T_ENEMY, "orbiter",
           [::Circle(0, 0, 10, ColFlag.ColObj, 0, 0), ::Circle(0, 0, 9, 0, T_PLAYER, 1)],
           {Init = OrbiterInit, Move = OrbiterMove});

// ---------------------------------------------------------------- the pad

::Pad <- My.CPadInterface().GetPad(0);

print("stageload.nut: ready\n");
