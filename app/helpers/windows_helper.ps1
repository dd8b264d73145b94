# Kestova metadata-only SSH helper. Windows PowerShell 5.1 or newer.
$ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'
$Utf8 = New-Object System.Text.UTF8Encoding $false
# Events leave through the helper's own writer, whatever the console's code page; these settings only tidy
# what PowerShell itself may print. Without a console (as under OpenSSH) .NET Framework refuses them with
# "The handle is invalid".
try {
    [Console]::OutputEncoding = $Utf8
    $global:OutputEncoding = $Utf8
} catch { }

$RequestLimit = 131072
$MessageLimit = 8192
$CloudMask = 0x441000
$ReparseMessage = 'Reparse directory excluded: junctions, symbolic links, and cloud directories are not traversed.'
$CloudMessage = 'Cloud placeholder: logical size from metadata only; disk allocation is unknown.'
$UnreadableMessage = 'The entry vanished during the scan, or its attributes cannot be read.'
# Events wait here and leave together: one call of the JSON converter costs about as much as converting
# ten events in a single call, and one write per line makes one SSH packet per line. They are written when
# 256 wait, at the first entry 50 ms or more after the last write, before a listing is opened (which may
# take long), and at the end.
$PendingLimit = 256
$PendingMilliseconds = 50
$script:Pending = New-Object System.Collections.Generic.List[object]
$script:WriteClock = [System.Diagnostics.Stopwatch]::StartNew()
# One UTF-8 writer over standard output with a buffer of its own, flushed at the points above: .NET
# Framework's Console.Out writes out every 256 characters, so a batch would leave in many small pieces.
$script:Writer = New-Object System.IO.StreamWriter -ArgumentList ([Console]::OpenStandardOutput()), $Utf8, 65536

# Converts the waiting events in one call and writes them out, one line each. Between two events of the
# array the converter writes '},{"event":'; inside a string a quote always follows a backslash, so that
# text marks the boundaries alone. (A converter that wrote a lone event without its brackets is taken too.)
function Write-Pending {
    if ($script:Pending.Count -eq 0) { return }
    $text = ConvertTo-Json -InputObject $script:Pending.ToArray() -Compress -Depth 6
    $script:Pending.Clear()
    if ($text.StartsWith('[')) { $text = $text.Substring(1, $text.Length - 2) }
    $lines = $text.Replace('},{"event":', "}`r`n{`"event`":")
    $script:Writer.Write($lines)
    $script:Writer.Write("`r`n")
    $script:Writer.Flush()
    $script:WriteClock.Restart()
}

function Send-Event($name, $payload) {
    $record = [ordered]@{ event = $name }
    foreach ($key in $payload.Keys) { $record[$key] = $payload[$key] }
    $script:Pending.Add($record)
}

# A node record changes after it is sent (a directory's totals); the event keeps it as it is now.
function Send-Node($node) {
    $copy = [ordered]@{}
    foreach ($key in $node.Keys) { $copy[$key] = $node[$key] }
    $script:Pending.Add([ordered]@{ event = 'node'; node = $copy })
}

function Limit-Text($text) {
    if ($null -eq $text) { return '' }
    if ($text.Length -gt $MessageLimit) { return $text.Substring(0, $MessageLimit) }
    return $text
}

function Send-Issue($path, $kind, $message) {
    Send-Event 'issue' ([ordered]@{ path = $path; kind = $kind; message = (Limit-Text $message) })
}

function Get-Failure($record) {
    # .NET errors arrive wrapped by the method call; the inner one names the real cause.
    $exception = $record.Exception
    $wrapped = $exception -is [System.Management.Automation.MethodInvocationException]
    if ($wrapped -and $null -ne $exception.InnerException) {
        $exception = $exception.InnerException
    }
    return $exception
}

function Send-Failure($path, $record) {
    $exception = Get-Failure $record
    $kind = 'ioError'
    if ($exception -is [System.UnauthorizedAccessException]) { $kind = 'permissionDenied' }
    # The walk's paths are in the long form; the person knows them without its prefix.
    Send-Issue $path $kind $exception.Message.Replace('\\?\UNC\', '\\').Replace('\\?\', '')
}

function New-Node($parentId, $name, $path, $kind, $modified) {
    $node = [ordered]@{
        id = $script:NextId; parentId = $parentId; name = $name; path = $path; kind = $kind
        logicalBytes = [int64]0; allocatedBytes = $null; files = [int64]0; directories = [int64]0
        modified = $modified; complete = ($kind -ne 'directory'); shared = $false
    }
    $script:NextId++
    return $node
}

function New-Frame($node, $directory) {
    $node.complete = $false
    Send-Node $node
    Write-Pending
    $frame = @{ node = $node; listing = $null; complete = $true }
    try {
        $frame.listing = $directory.EnumerateFileSystemInfos().GetEnumerator()
    } catch {
        Send-Failure $node.path $_
        $frame.complete = $false
    }
    [void]$script:Stack.Add($frame)
}

function Send-Partial {
    $above = $null
    for ($index = $script:Stack.Count - 1; $index -ge 0; $index--) {
        $copy = [ordered]@{}
        foreach ($key in $script:Stack[$index].node.Keys) { $copy[$key] = $script:Stack[$index].node[$key] }
        if ($null -ne $above) {
            $copy.logicalBytes += $above.logicalBytes
            $copy.files += $above.files
            $copy.directories += $above.directories + 1
        }
        $copy.complete = $false
        $script:Pending.Add([ordered]@{ event = 'node'; node = $copy })
        $above = $copy
    }
}

function Send-Progress($currentPath) {
    Send-Event 'progress' ([ordered]@{
        entries = $script:Entries; files = $script:Files; directories = $script:Directories
        logicalBytes = $script:LogicalBytes; currentPath = $currentPath
    })
}

# The \\?\ form of a full Windows path (\\?\UNC\ for a share): without the host's long-path setting only
# that form opens paths of more than 260 characters.
function Get-LongPath($full) {
    if ($full.StartsWith('\\?\') -or $full.StartsWith('\\.\')) { return $full }
    if ($full.StartsWith('\\')) { return '\\?\UNC\' + $full.Substring(2) }
    return '\\?\' + $full
}

# The directory of a full path, on Windows in the long form: the entries listed under it keep that form, so
# the whole walk does. .NET Framework before 4.6.2 refuses the form; the plain path serves then.
function Open-Directory($full) {
    $plain = New-Object System.IO.DirectoryInfo $full
    if ([System.IO.Path]::DirectorySeparatorChar -ne '\') { return $plain }
    try { return New-Object System.IO.DirectoryInfo (Get-LongPath $full) } catch { return $plain }
}

# Answers the root's directory, opened as Open-Directory opens it, and its name.
function Read-Root {
    $line = [Console]::In.ReadLine()
    if ($null -eq $line -or $line.Length -gt $RequestLimit) { throw 'Invalid scan request' }
    $request = ConvertFrom-Json -InputObject $line
    $root = $request.root
    if ($root -isnot [string] -or [string]::IsNullOrWhiteSpace($root) -or $root.Contains([string][char]0)) {
        throw 'A valid root directory is required'
    }
    # A drive letter and a colon alone name that drive's current folder, which under OpenSSH is the profile
    # folder; whoever writes "D:" means the drive.
    if ($root -match '^[A-Za-z]:$') { $root += '\' }
    $full = [System.IO.Path]::GetFullPath($root)
    $directory = Open-Directory $full
    if (-not $directory.Exists) { throw 'The root directory does not exist or is inaccessible' }
    if (($directory.Attributes -band [System.IO.FileAttributes]::ReparsePoint) -ne 0) {
        throw 'The root cannot be a junction, symbolic link, or cloud placeholder'
    }
    $name = (New-Object System.IO.DirectoryInfo $full).Name
    if ([string]::IsNullOrEmpty($name)) { $name = $full }
    return @{ directory = $directory; name = $name }
}

function Close-Frame($frame) {
    if ($null -ne $frame.listing) { $frame.listing.Dispose() }
    $node = $frame.node
    $node.complete = $frame.complete
    Send-Node $node
    $script:Stack.RemoveAt($script:Stack.Count - 1)
    if ($script:Stack.Count -gt 0) {
        $parent = $script:Stack[$script:Stack.Count - 1]
        $parent.node.logicalBytes += $node.logicalBytes
        $parent.node.files += $node.files
        $parent.node.directories += $node.directories + 1
        $parent.complete = $parent.complete -and $node.complete
    }
}

# A directory entry: a reparse point is sent as it is and never entered; any other directory is opened.
# Answers whether the progress test runs after it.
function Add-Directory($frame, $entry, $name, $path, $isReparse, $modified) {
    $parent = $frame.node
    $node = New-Node $parent.id $name $path 'directory' $modified
    $script:Directories += 1
    if ($isReparse) {
        $node.complete = $false
        $parent.directories += 1
        $frame.complete = $false
        Send-Node $node
        Send-Issue $path 'reparseDirectorySkipped' $ReparseMessage
        return $false
    }
    New-Frame $node $entry
    return $true
}

# The walk's state lives in the script scope, where the functions find it: the bootstrap runs this text as a
# script block, in a scope of its own.
$script:NextId = [int64]0
$script:Entries = [int64]1
$script:Files = [int64]0
$script:Directories = [int64]1
$script:LogicalBytes = [int64]0
$script:Stack = New-Object System.Collections.ArrayList

try {
    $root = Read-Root
    $clock = [System.Diagnostics.Stopwatch]::StartNew()
    $rootNode = New-Node $null $root.name '.' 'directory' $root.directory.LastWriteTimeUtc.ToString('o')
    New-Frame $rootNode $root.directory
    # Files are nearly every entry: they are handled here, without a function call.
    while ($script:Stack.Count -gt 0) {
        $frame = $script:Stack[$script:Stack.Count - 1]
        $entry = $null
        if ($null -ne $frame.listing) {
            try {
                if ($frame.listing.MoveNext()) { $entry = $frame.listing.Current }
            } catch {
                Send-Failure $frame.node.path $_
                $frame.complete = $false
            }
        }
        if ($null -eq $entry) {
            Close-Frame $frame
            continue
        }
        $parent = $frame.node
        $path = $entry.Name
        if ($parent.path -ne '.') { $path = $parent.path + '/' + $path }
        $name = $entry.Name
        if ([string]::IsNullOrEmpty($name)) { $name = $entry.FullName }
        $script:Entries += 1
        $testProgress = $true
        try {
            $attributes = [int64]$entry.Attributes
            # -1 is what .NET reads for an entry that has gone; it is no folder and no link.
            if ($attributes -eq -1) { throw $UnreadableMessage }
            $isReparse = ($attributes -band 0x400) -ne 0
            $modified = $entry.LastWriteTimeUtc.ToString('o')
            if (($attributes -band 0x10) -ne 0) {
                $testProgress = Add-Directory $frame $entry $name $path $isReparse $modified
            } else {
                $isCloud = ($attributes -band $CloudMask) -ne 0
                $kind = 'file'
                $length = [int64]0
                $fileCount = [int64]0
                # Of the reparse files only a symbolic link is a link: deduplicated, WIM-backed and other such
                # files hold data of their length. Their attributes alike, the reparse tag tells them apart;
                # .NET Framework does not list it, PowerShell's LinkType reads it (one open of the entry), so it
                # is asked of reparse files alone.
                if ($isReparse -and -not $isCloud -and $entry.LinkType -eq 'SymbolicLink') {
                    $kind = 'link'
                } else {
                    $length = [int64]$entry.Length
                    $fileCount = [int64]1
                    $script:Files += 1
                    $script:LogicalBytes += $length
                    $parent.logicalBytes += $length
                    $parent.files += 1
                    if ($isCloud) { Send-Issue $path 'cloudPlaceholder' $CloudMessage }
                }
                $script:Pending.Add([ordered]@{ event = 'node'; node = [ordered]@{
                    id = $script:NextId; parentId = $parent.id; name = $name; path = $path; kind = $kind
                    logicalBytes = $length; allocatedBytes = $null; files = $fileCount; directories = [int64]0
                    modified = $modified; complete = $true; shared = $false
                } })
                $script:NextId++
            }
        } catch {
            Send-Failure $path $_
            $frame.complete = $false
        }
        if ($testProgress -and (($script:Entries % 250) -eq 0 -or $clock.ElapsedMilliseconds -ge 250)) {
            Send-Partial
            Send-Progress $path
            $clock.Restart()
        }
        if ($script:Pending.Count -ge $PendingLimit -or $WriteClock.ElapsedMilliseconds -ge $PendingMilliseconds) {
            Write-Pending
        }
    }
    Send-Progress '.'
    Send-Event 'finished' ([ordered]@{ cancelled = $false })
    Write-Pending
} catch {
    $failure = (Get-Failure $_).Message
    try { Write-Pending } catch { $script:Pending.Clear() }
    Send-Issue '.' 'remoteError' $failure
    Write-Pending
    [Environment]::Exit(1)
}
