-- Times one micro-suite program: lua5.4 runLua.lua program.lua [runs]
-- prints the mean time of one run in milliseconds (CPU time, as os.clock).
local main = dofile(arg[1])
local runs = tonumber(arg[2] or "3")
main() -- warm-up, as bench_interp does
local started = os.clock()
for _ = 1, runs do
   main()
end
print(string.format("%.3f", (os.clock() - started) * 1000 / runs))
