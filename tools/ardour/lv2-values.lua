-- What Ardour 7 holds for each control of the instrument's LV2, beside what the plug-in itself
-- holds, at four moments: at insert, after a roll, after a save, and after the session is closed
-- and loaded again. Run by hand with Ardour's headless Lua interpreter (Debian: ardour7-lua, from
-- the ardour package), the bundle found through LV2_PATH. LV2_PATH replaces the system's search
-- path, so it names the system's folder too: without the LV2 core bundles there the plug-in
-- plays silence in Ardour.
--
--   LV2_PATH="$PWD/build/Grimward_artefacts/Release/LV2:/usr/lib/lv2" ardour7-lua tools/ardour/lv2-values.lua [FOLDER]
--
-- The session goes to FOLDER/lv2-values (default: a new folder under /tmp). The plug-in's own
-- values are read from the state it gave Ardour to save (its parameter list, as text). Ardour's are
-- what its controls answer (get_value), as its generic editor and a new automation lane show them.
-- Half-way, Ardour sets "M-Master Vol" to 0.3, as a person at its generic editor would.

local uri = "http://vornaksound.com/plugins/grimward"
local folder = (arg and arg[1]) or (os.getenv ("TMPDIR") or "/tmp") .. "/grw-ardour-" .. tostring (os.time ())
local name = "lv2-values"
local dir = folder .. "/" .. name

-- Ardour's interpreter crashes when it exits while its audio engine runs: the engine stops first.
local function leave (code)
	AudioEngine:stop (false)
	os.exit (code)
end

local function fail (message)
	print ("lv2-values: " .. message)
	leave (1)
end

-- The framework's base 64 ("SIZE." and six bits a character, the lowest bits first) to bytes.
local function unbase64 (text)
	local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
	local value = {}
	for i = 1, #alphabet do value[alphabet:sub (i, i)] = i - 1 end
	local size, body = text:match ("^(%d+)%.(.*)$")
	if not size then return "" end
	local out, bits, count = {}, 0, 0
	for c in body:gmatch (".") do
		local v = value[c]
		if v then
			bits = bits + v * (2 ^ count)
			count = count + 6
			while count >= 8 and #out < tonumber (size) do
				local byte = bits % 256
				out[#out + 1] = string.char (byte)
				bits = (bits - byte) / 256
				count = count - 8
			end
		end
	end
	return table.concat (out)
end

-- The plug-in's parameter values (as the text of its state) by parameter number, from the newest
-- state Ardour saved for it.
local function pluginValues ()
	local newest, newestNumber = nil, -1
	local list = io.popen ('ls -d "' .. dir .. '"/plugins/*/state* 2>/dev/null')
	for path in list:lines () do
		local n = tonumber (path:match ("state(%d+)$"))
		if n and n > newestNumber then newest, newestNumber = path, n end
	end
	list:close ()
	if not newest then fail ("Ardour saved no state of the plug-in under " .. dir .. "/plugins") end
	local file = io.open (newest .. "/state.ttl", "r")
	local ttl = file:read ("*a")
	file:close ()
	local encoded = ttl:match ('StateString>%s*"""(.-)"""') or ttl:match ('StateString>%s*"(.-)"')
	if not encoded then fail ("no state string in " .. newest .. "/state.ttl") end
	local xml = unbase64 (encoded):sub (9)
	local values = {}
	for attributes in xml:gmatch ("<Parameter (.-)/>") do
		local index = tonumber (attributes:match ('Index="(%d+)"'))
		local value = attributes:match ('Value="(.-)"')
		if index then values[index] = value end
	end
	return values
end

-- The plug-in's controls as Ardour has them: number, label, control.
local function controls (plugin)
	local list = {}
	local automatable = plugin:to_automatable ()
	for param in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (param, false)
		if not control:isnil () then
			local number = tonumber (control:name ():match (":p(%d+)$"))
			if number then
				list[#list + 1] = { number = number, label = control:desc ().label, control = control }
			end
		end
	end
	table.sort (list, function (a, b) return a.number < b.number end)
	return list
end

local function findPlugin ()
	for route in Session:get_routes ():iter () do
		local i = 0
		while true do
			local processor = route:nth_plugin (i)
			if processor:isnil () then break end
			local insert = processor:to_insert ()
			if not insert:isnil () and insert:plugin (0):unique_id () == uri then return processor end
			i = i + 1
		end
	end
	fail ("the session holds no " .. uri)
end

local function save ()
	Session:save_state ("", false, false, false, false, false)
end

-- One moment: every control's value in Ardour beside the plug-in's, and how many agree.
local function report (moment, plugin)
	save ()
	local own = pluginValues ()
	local equal, differ, named = 0, 0, 0
	print (string.format ("== %s", moment))
	print (string.format ("%-5s %-28s %12s %12s", "p", "label", "Ardour", "plug-in"))
	for _, c in ipairs (controls (plugin)) do
		local held = c.control:get_value ()
		local text = own[c.number] or "?"
		local number = tonumber (text)
		local mark
		if number == nil then
			named = named + 1
			mark = "(by name)"
		elseif math.abs (number - held) <= 1e-4 * math.max (1, math.abs (number)) then
			equal = equal + 1
			mark = ""
		else
			differ = differ + 1
			mark = "DIFFERS"
		end
		print (string.format ("p%-4d %-28s %12.4f %12s %s", c.number, c.label, held, text, mark))
	end
	print (string.format ("-- %s: %d controls, %d equal, %d differ, %d the plug-in holds by name",
	                      moment, equal + differ + named, equal, differ, named))
end

if not AudioEngine:set_backend ("None (Dummy)", "", "") then fail ("no Dummy backend") end
os.execute ('mkdir -p "' .. folder .. '"')
local session = create_session (dir, name, 48000)
if not session then fail ("cannot create the session in " .. dir) end

local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	true, ARDOUR.PluginInfo (), nil, nil, 1, "Grimward", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local plugin = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
if plugin:isnil () then fail ("Ardour does not find " .. uri .. " (is LV2_PATH set?)") end
tracks:front ():add_processor_by_index (plugin, 0, nil, true)
ARDOUR.LuaAPI.usleep (1000000)
report ("at insert", plugin)

Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (2000000)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
report ("after a roll", plugin)

for _, c in ipairs (controls (plugin)) do
	if c.label == "M-Master Vol" then c.control:set_value (0.3, PBD.GroupControlDisposition.NoGroup) end
end
ARDOUR.LuaAPI.usleep (500000)
report ("after Ardour set M-Master Vol to 0.3, and a save", plugin)

save ()
close_session ()
plugin = nil
if not load_session (dir, name) then fail ("cannot load the session again") end
ARDOUR.LuaAPI.usleep (1000000)
report ("after the session was closed and loaded again", findPlugin ())
print ("the session is in " .. dir)
-- Everything is saved. Ardour 7.3's interpreter, tearing down a session it loaded again on the
-- Dummy backend, waits for its process threads for ever or crashes, with any LV2 plug-in (the LV2
-- project's own example plug-in too): leave without that teardown.
leave (0)
