-- Headless Ardour side of the host test, run by ardour7-lua from run-ardour-test.
--   create DIR NAME RATE TRACK...     TRACK is name:inputs:strict ("bass:1:1"); saves and closes
--   resave DIR NAME RATE              loads and saves: Ardour rewrites the regions in full
--   export DIR NAME RATE PLUGIN PRESET-UUID FOLDER START END TRACK...
--       loads the session (with the regions the driver wrote into it), adds PLUGIN to every
--       listed track ("-": none, the control run), then exports the master bus once per track with only that track soloed, into FOLDER/TRACK/.
-- Every line the driver reads starts with "orvallis:". Any failure ends with a non-zero exit.

local function say (...)
    print ("orvallis: " .. table.concat ({ ... }, " "))
end

local function fail (message)
    say ("FAIL", message)
    os.exit (2)
end

local function start_engine (rate)
    if not AudioEngine:set_backend ("None (Dummy)", "", "") then
        fail ("the Dummy backend is missing")
    end
    AudioEngine:set_sample_rate (rate)
    if AudioEngine:start (false) ~= 0 then
        fail ("the audio engine did not start")
    end
end

local function split_track (spec)
    local name, inputs, strict = string.match (spec, "^([^:]+):(%d+):([01])$")
    if not name then
        fail ("bad track spec " .. spec)
    end
    return name, tonumber (inputs), strict == "1"
end

local function create (dir, name, rate, tracks)
    start_engine (rate)
    if not create_session (dir, name, rate) then
        fail ("could not create the session in " .. dir)
    end

    for _, spec in ipairs (tracks) do
        local track_name, inputs, strict = split_track (spec)
        local list = Session:new_audio_track (inputs, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
                                              ARDOUR.TrackMode.Normal, true)
        if list:size () ~= 1 then
            fail ("could not add track " .. track_name)
        end
        local track = list:front ()
        track:set_strict_io (strict)
        -- Ardour may add a number to a name it already knows; the driver finds tracks by name.
        if track:name () ~= track_name then
            fail ("track " .. track_name .. " was named " .. track:name ())
        end
        say ("track", track_name, tostring (track:n_inputs ():n_audio ()), tostring (track:strict_io ()))
        track = nil
        list = nil
    end

    -- Ardour connects new tracks on a thread of its own: a session saved before that plays
    -- into nothing. Wait until every track feeds the master bus.
    for _ = 1, 100 do
        local all = true
        for _, spec in ipairs (tracks) do
            local output = Session:route_by_name ((split_track (spec))):output ()
            for i = 0, 1 do
                if not output:nth (i):connected_to ("Master/audio_in " .. tostring (i + 1)) then
                    all = false
                end
            end
            output = nil
        end
        if all then
            Session:save_state ("", false, false, false, false, false)
            return
        end
        ARDOUR.LuaAPI.usleep (100000)
    end
    fail ("the tracks were not connected to the master bus")
end

local function add_plugin (route, plugin_name)
    local plugin = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, ARDOUR.PluginType.VST3, "")
    if plugin:isnil () then
        fail ("plug-in " .. plugin_name .. " not found")
    end
    if route:add_processor_by_index (plugin, 0, nil, true) ~= 0 then
        fail ("could not add " .. plugin_name .. " to " .. route:name ())
    end
    local insert = plugin:to_insert ()
    say ("config", route:name (), "in", tostring (insert:input_streams ():n_audio ()), "out",
         tostring (insert:output_streams ():n_audio ()), "plugin-in",
         tostring (insert:natural_input_streams ():n_audio ()), "plugin-out",
         tostring (insert:natural_output_streams ():n_audio ()), "instances", tostring (insert:get_count ()))
    insert = nil
    plugin = nil
end

-- Ardour finishes much of its work a few cycles late: a new processor reconfigures the route and
-- the butler refills the playback buffers behind it, a solo change reaches the mix on the audio
-- thread, and an export's graph is still read by the last freewheel cycle after run_export()
-- returns. Work started meanwhile reads from or frees buffers in use. Let each step finish.
local function settle ()
    for _ = 1, 3 do
        if not ARDOUR.LuaAPI.wait_for_process_callback (32, 5000) then
            fail ("the engine stopped processing")
        end
        ARDOUR.LuaAPI.usleep (300000)
    end
end

local function export (dir, name, rate, plugin_name, preset, folder, first, last, tracks)
    -- A track written "+name" is exported; the others are only soloed away. Without any "+",
    -- every track is exported.
    local wanted = {}
    for i, track_name in ipairs (tracks) do
        if track_name:sub (1, 1) == "+" then
            tracks[i] = track_name:sub (2)
            wanted[tracks[i]] = true
        end
    end
    if next (wanted) == nil then
        for _, track_name in ipairs (tracks) do
            wanted[track_name] = true
        end
    end

    start_engine (rate)
    if not load_session (dir, name) then
        fail ("could not load the session in " .. dir)
    end

    local routes = {}
    for _, track_name in ipairs (tracks) do
        local route = Session:route_by_name (track_name)
        if route:isnil () then
            fail ("no track " .. track_name)
        end
        local playlist = route:to_track ():playlist ()
        say ("regions", track_name, tostring (playlist:region_list ():size ()))
        playlist = nil
        if plugin_name ~= "-" then
            add_plugin (route, plugin_name)
        end
        routes[track_name] = route
        route = nil
    end

    settle ()

    for _, track_name in ipairs (tracks) do
        if not wanted[track_name] then
            goto next_track
        end
        if #tracks > 1 then
            for other, route in pairs (routes) do
                route:solo_control ():set_value (other == track_name and 1 or 0, PBD.GroupControlDisposition.NoGroup)
            end
            settle ()
        end

        local job = Session:simple_export ()
        job:set_folder (folder .. "/" .. track_name)
        job:set_name (track_name)
        job:set_range (first, last)
        if not job:set_preset (preset) then
            fail ("export preset " .. preset .. " not found")
        end
        if not job:check_outputs () then
            fail ("the master bus has no outputs to export")
        end
        if not job:run_export () then
            fail ("export of " .. track_name .. " failed")
        end
        say ("exported", track_name)
        settle ()
        job = nil
        collectgarbage ()
        ::next_track::
    end

    -- Lua's references to routes and processors keep them alive past the session's end, where
    -- Ardour waits for them: release everything before closing.
    routes = nil
    collectgarbage ()
end

local command = arg[1]
if command == "resave" then
    -- Ardour writes the regions the driver placed in its own full form (fades, envelope).
    start_engine (tonumber (arg[4]))
    if not load_session (arg[2], arg[3]) then
        fail ("could not load the session in " .. arg[2])
    end
    settle ()
    Session:save_state ("", false, false, false, false, false)
elseif command == "create" then
    create (arg[2], arg[3], tonumber (arg[4]), { table.unpack (arg, 5) })
elseif command == "export" then
    export (arg[2], arg[3], tonumber (arg[4]), arg[5], arg[6], arg[7], tonumber (arg[8]), tonumber (arg[9]),
            { table.unpack (arg, 10) })
else
    fail ("unknown command " .. tostring (command))
end

collectgarbage ()
close_session ()
say ("closed")
