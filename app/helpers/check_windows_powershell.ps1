# Fails when a PowerShell script uses what Windows PowerShell 5.1 lacks, as far as the script's text shows:
# syntax that came with PowerShell 6 or 7, a command or a parameter outside what the helpers use (each known in
# 5.1; the script's own functions and `& <script block>` pass), or a .NET type outside the .NET Framework ones
# they use. Members of .NET types are not checked. It also fails where real hosts differ from a terminal: a
# console encoding set outside a try (no console under OpenSSH), output through [Console]::Out, and a script
# that starts another from text (the bootstrap) without first testing for Constrained Language Mode, which
# refuses every .NET call.
#   pwsh -NoProfile -File check_windows_powershell.ps1 FILE...
param([Parameter(Mandatory = $true, ValueFromRemainingArguments = $true)][string[]]$Files)
$ErrorActionPreference = 'Stop'

# The commands and parameters the helpers may use, each in Windows PowerShell 5.1 with the same meaning.
$KnownCommands = @{
    'ConvertTo-Json' = @('InputObject', 'Compress', 'Depth')
    'ConvertFrom-Json' = @('InputObject')
    'New-Object' = @('TypeName', 'ArgumentList')
}
# .NET types of the .NET Framework 4.5 that the helpers may name.
$KnownTypes = @(
    'Console', 'Text.UTF8Encoding', 'System.Text.UTF8Encoding', 'Text.Encoding', 'Convert', 'ScriptBlock',
    'System.Collections.Generic.List[object]', 'System.Collections.ArrayList', 'System.Diagnostics.Stopwatch',
    'System.IO.Path', 'System.IO.DirectoryInfo', 'System.IO.StreamWriter', 'System.IO.FileAttributes',
    'System.UnauthorizedAccessException',
    'System.Management.Automation.MethodInvocationException', 'Environment', 'string', 'char', 'int64', 'void',
    'ordered', 'Parameter', 'string[]'
)

function Test-ConsoleMember($ast, $pattern) {
    return $ast -is [System.Management.Automation.Language.MemberExpressionAst] -and $ast.Static -and
        $ast.Expression -is [System.Management.Automation.Language.TypeExpressionAst] -and
        @('Console', 'System.Console') -contains $ast.Expression.TypeName.FullName -and "$($ast.Member)" -like $pattern
}

function Test-InsideTry($ast) {
    for ($parent = $ast.Parent; $null -ne $parent; $parent = $parent.Parent) {
        if ($parent -is [System.Management.Automation.Language.TryStatementAst] -and
            $ast.Extent.StartOffset -ge $parent.Body.Extent.StartOffset -and
            $ast.Extent.EndOffset -le $parent.Body.Extent.EndOffset) { return $true }
    }
    return $false
}

# A script that makes a script block from text must test the language mode before its first .NET type: under
# Constrained Language Mode that type would fail first, in PowerShell's own words.
function Get-LanguageModeProblem($nodes) {
    $starts = @($nodes | Where-Object {
        $_ -is [System.Management.Automation.Language.InvokeMemberExpressionAst] -and
        $_.Expression -is [System.Management.Automation.Language.TypeExpressionAst] -and
        $_.Expression.TypeName.FullName -eq 'ScriptBlock' -and "$($_.Member)" -eq 'Create' })
    if ($starts.Count -eq 0) { return }
    $test = @($nodes | Where-Object {
        $_ -is [System.Management.Automation.Language.MemberExpressionAst] -and "$($_.Member)" -eq 'LanguageMode' } |
        Sort-Object { $_.Extent.StartOffset })
    $firstType = @($nodes | Where-Object { $_ -is [System.Management.Automation.Language.TypeExpressionAst] } |
        Sort-Object { $_.Extent.StartOffset })[0]
    if ($test.Count -eq 0 -or $firstType.Extent.StartOffset -lt $test[0].Extent.StartOffset) {
        "line $($firstType.Extent.StartLineNumber): Constrained Language Mode refuses this .NET type before the " +
            'script has tested $ExecutionContext.SessionState.LanguageMode'
    }
}

function Get-Problems($path) {
    $tokens = $null
    $errors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseFile($path, [ref]$tokens, [ref]$errors)
    foreach ($parseError in $errors) { "does not parse: $($parseError.Message)" }
    $text = [System.IO.File]::ReadAllText($path)
    if ($text -match '[^\x00-\x7F]') { 'holds a character outside ASCII' }
    $nodes = $ast.FindAll({ $true }, $true)
    $ownFunctions = @($nodes | Where-Object { $_ -is [System.Management.Automation.Language.FunctionDefinitionAst] } |
        ForEach-Object { $_.Name })
    foreach ($node in $nodes) {
        $line = $node.Extent.StartLineNumber
        $kind = $node.GetType().Name
        if ($kind -eq 'TernaryExpressionAst') { "line ${line}: the ternary operator ?: needs PowerShell 7" }
        if ($kind -eq 'PipelineChainAst') { "line ${line}: the pipeline chain operators && and || need PowerShell 7" }
        if ($kind -eq 'BinaryExpressionAst' -and "$($node.Operator)" -eq 'QuestionQuestion') {
            "line ${line}: the operator ?? needs PowerShell 7"
        }
        if ($kind -eq 'AssignmentStatementAst' -and "$($node.Operator)" -eq 'QuestionQuestionEquals') {
            "line ${line}: the operator ??= needs PowerShell 7"
        }
        if ($node.PSObject.Properties['NullConditional'] -and $node.NullConditional) {
            "line ${line}: the null-conditional operators ?. and ?[] need PowerShell 7"
        }
        if ($kind -eq 'ScriptBlockAst' -and $node.PSObject.Properties['CleanBlock'] -and $null -ne $node.CleanBlock) {
            "line ${line}: the clean block needs PowerShell 7.3"
        }
        if ($kind -eq 'CommandAst') {
            $name = $node.GetCommandName()
            if ($null -eq $name -and "$($node.InvocationOperator)" -eq 'Ampersand') { continue }
            if ($ownFunctions -contains $name) { continue }
            if ($null -eq $name -or -not $KnownCommands.ContainsKey($name)) {
                "line ${line}: the command '$($node.CommandElements[0].Extent.Text)' is not among those known in 5.1"
            } else {
                foreach ($element in $node.CommandElements) {
                    if ($element -is [System.Management.Automation.Language.CommandParameterAst] -and
                        $KnownCommands[$name] -notcontains $element.ParameterName) {
                        "line ${line}: the parameter -$($element.ParameterName) of $name is not among those known in 5.1"
                    }
                }
            }
        }
        if ($kind -eq 'AssignmentStatementAst' -and (Test-ConsoleMember $node.Left '*Encoding') -and
            -not (Test-InsideTry $node)) {
            "line ${line}: setting a console encoding throws ""The handle is invalid"" under .NET Framework when " +
                'there is no console; set it inside a try'
        }
        if ((Test-ConsoleMember $node 'Out') -or ($kind -eq 'InvokeMemberExpressionAst' -and
            (Test-ConsoleMember $node 'Write*'))) {
            "line ${line}: under .NET Framework [Console]::Out writes out every 256 characters, in the console's " +
                'code page; write through a UTF-8 writer of the script''s own'
        }
        if ($kind -eq 'TypeExpressionAst' -or $kind -eq 'TypeConstraintAst') {
            if ($KnownTypes -notcontains $node.TypeName.FullName) {
                "line ${line}: the type [$($node.TypeName.FullName)] is not among those known in .NET Framework 4.5"
            }
        }
    }
    if ($text -match '(?m)^\s*using\s+namespace') { 'a using statement changes how types resolve' }
    Get-LanguageModeProblem $nodes
}

$failed = $false
foreach ($file in $Files) {
    foreach ($problem in @(Get-Problems $file)) {
        [Console]::Out.WriteLine("${file}: $problem")
        $failed = $true
    }
}
if ($failed) { exit 1 }
[Console]::Out.WriteLine("Windows PowerShell 5.1 check: $($Files.Count) files passed")
